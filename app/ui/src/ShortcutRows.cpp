#include "ui/ShortcutRows.h"

#include <cstring>

namespace {

std::string text(const char* field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}

} // namespace

std::vector<ShortcutRow> BuildShortcutRows(const _RAVEL_PROPERTY& record)
{
    std::vector<ShortcutRow> rows;
    rows.reserve(RAVEL_SHORTCUT_COUNT);
    for (std::size_t i = 0; i < RAVEL_SHORTCUT_COUNT; ++i) {
        const _SHORTCUT_INFO& entry = record.sShortcutInfo[i];
        const std::int32_t link = entry.sLinkageFunction;
        const bool linked = link >= 0 && link < static_cast<std::int32_t>(RAVEL_SHORTCUT_COUNT);
        const _SHORTCUT_INFO& shown = linked ? record.sShortcutInfo[link] : entry;
        ShortcutRow row;
        row.titleKey = "SETUP_SHORTCUT_" + text(entry.sKey, sizeof entry.sKey);
        row.value = text(shown.sValue, sizeof shown.sValue);
        row.readOnly = entry.sReadOnly;
        row.function = entry.sFunction;
        row.linkFunction = link;
        rows.push_back(std::move(row));
    }
    return rows;
}
