#pragma once
// Freedesktop desktop entries of type Application, the Linux counterpart of an application bundle. An entry is read
// by the freedesktop rules for desktop entries and refused whole when it breaks one of them; its Exec line
// becomes an argument vector without any shell: escapes and quoting are undone and field codes are expanded once,
// so nothing that is put in place of a field code is ever read again.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/Export.h"

namespace host {

class HOST_API DesktopEntry {
public:
    // Larger files are refused unread: a desktop entry is a few kilobytes.
    static constexpr std::size_t kMaximumBytes = 256 * 1024;

    // The entry in the text, found at location (the file's path, which %k gives); nullopt, with the reason in
    // *error when given, when the text is no valid Application entry with an Exec line, or it is hidden.
    static std::optional<DesktopEntry> parse(std::string_view text, const std::string& location,
                                             std::string* error = nullptr);
    // The same for the regular file at path (a link to one is followed).
    static std::optional<DesktopEntry> read(const std::string& path, std::string* error = nullptr);

    const std::string& name() const { return m_name; }
    const std::string& icon() const { return m_icon; }
    const std::string& location() const { return m_location; }

    // The program (an absolute path, or a plain name to look up in PATH) followed by its arguments, with
    // fileArguments where the Exec line's file field code (%f, %F, %u or %U) stands, or after its last argument
    // when it has none. A field code inside a longer argument ("--open=%f") takes the last of fileArguments and
    // the others come just before that argument.
    std::vector<std::string> command(const std::vector<std::string>& fileArguments) const;

    // One argument of the Exec line: quoted ones are taken as they are; in the others field codes still stand.
    struct Word {
        std::string text;
        bool quoted = false;
    };

private:
    DesktopEntry() = default;

    std::string m_name, m_icon, m_location;
    std::vector<Word> m_exec;
};

// Whether the file name says desktop entry ("....desktop").
HOST_API bool isDesktopEntryPath(const std::string& path);
// The folders that hold the installed applications' desktop entries, the user's first: $XDG_DATA_HOME (default
// ~/.local/share) and each folder of $XDG_DATA_DIRS (default /usr/local/share and /usr/share), with
// "/applications"; relative values are ignored.
HOST_API std::vector<std::string> desktopApplicationFolders();

}  // namespace host
