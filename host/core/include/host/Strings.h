#pragma once
// Localized strings: UTF-8 ".strings" files of  "KEY" = "VALUE";  lines with // and /* */ comments.
#include <map>
#include <optional>
#include <string>

#include "host/Export.h"

namespace host {

class Bundle;

class HOST_API StringsTable {
public:
    static std::optional<StringsTable> load(const std::string& path);
    static StringsTable parse(const std::string& text);
    // The value for key; the key itself when it is missing.
    std::string lookup(const std::string& key) const;
    std::size_t size() const { return m_entries.size(); }

private:
    std::map<std::string, std::string> m_entries;
};

// The bundle's <table>.strings (Resources or Resources/en.lproj), loaded once per bundle and table.
HOST_API std::string localizedString(const Bundle& bundle, const std::string& key,
                                     const std::string& table = "Localizable");

}  // namespace host
