/*
 * Fetches a bundle's localized string for a key and table as a QString.
 */
#include "host/ui/Localized.h"

#include "host/Strings.h"

namespace host::ui {

QString localizedText(const host::Bundle& bundle, const std::string& key, const std::string& table)
{
    return QString::fromStdString(host::localizedString(bundle, key, table));
}

}  // namespace host::ui
