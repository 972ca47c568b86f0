#include <map>
#include <mutex>
#include <utility>

#include "host/Bundle.h"
#include "host/Strings.h"

namespace host {

std::string localizedString(const Bundle& bundle, const std::string& key, const std::string& table)
{
    static std::mutex mutex;
    // Keyed by path, not by object: a bundle freed and opened again must find its table again.
    static auto* tables = new std::map<std::pair<std::string, std::string>, StringsTable>();
    std::lock_guard lock(mutex);
    auto id = std::make_pair(bundle.path(), table);
    auto it = tables->find(id);
    if (it == tables->end()) {
        StringsTable loaded;
        if (auto path = bundle.resource(table, "strings"))
            if (auto t = StringsTable::load(*path))
                loaded = std::move(*t);
        it = tables->emplace(std::move(id), std::move(loaded)).first;
    }
    return it->second.lookup(key);
}

}  // namespace host
