/*
 * Copies shortcut entries into and out of a settings record and turns them into rows for display.
 * ShortcutEntry and SetShortcutEntry get the address from entryBytes and move whole entries with
 * memcpy. BuildShortcutRows works on a copy of all entries, so that a row can take its value from
 * another one.
 */
#include "ui/ShortcutRows.h"

#include <cstddef>
#include <cstring>

#include "platform/TextFields.h"

namespace {

// Works on bytes, so the entry needs no particular alignment inside the record. The index is not
// checked here; both callers do that first.
unsigned char* entryBytes(_RAVEL_PROPERTY& record, std::size_t index)
{
    return reinterpret_cast<unsigned char*>(&record) + offsetof(_RAVEL_PROPERTY, sShortcutInfo) +
           index * sizeof(_SHORTCUT_INFO);
}

}  // namespace

// An index outside the table gives a zeroed entry. The const_cast only lets both directions share
// entryBytes; the record is just read.
_SHORTCUT_INFO ShortcutEntry(const _RAVEL_PROPERTY& record, std::size_t index)
{
    _SHORTCUT_INFO entry{};
    if (index < RAVEL_SHORTCUT_COUNT)
        std::memcpy(&entry, entryBytes(const_cast<_RAVEL_PROPERTY&>(record), index), sizeof entry);
    return entry;
}

void SetShortcutEntry(_RAVEL_PROPERTY& record, std::size_t index, const _SHORTCUT_INFO& entry)
{
    if (index < RAVEL_SHORTCUT_COUNT)
        std::memcpy(entryBytes(record, index), &entry, sizeof entry);
}

std::vector<ShortcutRow> BuildShortcutRows(const _RAVEL_PROPERTY& record)
{
    _SHORTCUT_INFO entries[RAVEL_SHORTCUT_COUNT];
    for (std::size_t i = 0; i < RAVEL_SHORTCUT_COUNT; ++i)
        entries[i] = ShortcutEntry(record, i);
    std::vector<ShortcutRow> rows;
    rows.reserve(RAVEL_SHORTCUT_COUNT);
    for (std::size_t i = 0; i < RAVEL_SHORTCUT_COUNT; ++i) {
        const _SHORTCUT_INFO& entry = entries[i];
        const std::int32_t link = entry.sLinkageFunction;
        const bool linked = link >= 0 && link < static_cast<std::int32_t>(RAVEL_SHORTCUT_COUNT);
        // Only the value follows the link; key, function and read-only flag stay the row's own.
        // One step is taken: if entry 3 links to 5 and 5 links to 7, row 3 shows the sValue stored
        // in entry 5.
        const _SHORTCUT_INFO& shown = linked ? entries[link] : entry;
        ShortcutRow row;
        row.titleKey = "SETUP_SHORTCUT_" + platform::fieldText(entry.sKey);
        row.value = platform::fieldText(shown.sValue);
        row.readOnly = entry.sReadOnly;
        row.function = entry.sFunction;
        row.linkFunction = link;
        rows.push_back(std::move(row));
    }
    return rows;
}
