#pragma once
// The rows of the shortcut table, from the 32 shortcut entries of the settings record.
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
// A link outside 0 to 31 counts as none, so no row reads outside the entries.
std::vector<ShortcutRow> BuildShortcutRows(const _RAVEL_PROPERTY& record);
