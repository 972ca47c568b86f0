#pragma once
// The rows of the shortcut table, from the 32 shortcut entries of the settings record.
#include <cstddef>
#include <string>
#include <vector>

#include "ravel/RavelProperty.h"

struct ShortcutRow {
    std::string titleKey;  // "SETUP_SHORTCUT_%s" with the entry's key word
    std::string value;     // the entry's value, or that of the entry it links to
    bool readOnly = false;
    int function = 0;
    int linkFunction = 32;
};

constexpr int kShortcutNoLink = 32;
// The entries lie unaligned in the packed record: they are read and written through aligned copies.
_SHORTCUT_INFO ShortcutEntry(const _RAVEL_PROPERTY& record, std::size_t index);
void SetShortcutEntry(_RAVEL_PROPERTY& record, std::size_t index, const _SHORTCUT_INFO& entry);
// A link outside 0 to 31 counts as none, so no row reads outside the entries.
std::vector<ShortcutRow> BuildShortcutRows(const _RAVEL_PROPERTY& record);
