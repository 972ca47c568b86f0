/*
 * Holds the table of key codes with their shown names and the rule for what a key press does
 * during capture. CaptureShortcutKey looks at the ending and clearing keys first, then finds the
 * row and builds the text from the modifier glyphs and the row's name. The table is constant data,
 * searched by code here and indexed by position by callers of KeyTableRows, so its row order
 * matters as much as its content.
 */
#include "ui/KeyTable.h"

#include <array>

namespace {

// Letters must stay in rows 0 to 25 and F1 to F19 in rows 46 to 64, because ShortcutKeyCode
// indexes them directly. The size is given by hand: with fewer entries the array would still
// compile and end in zeroed rows. Names are not unique, as 0x12 and 0x53 both show "1", so a key
// is known by its code.
constexpr std::array<KeyTableRow, 107> kRows{{
    // Letters.
    {0x00, "A", true},
    {0x0B, "B", true},
    {0x08, "C", true},
    {0x02, "D", true},
    {0x0E, "E", true},
    {0x03, "F", true},
    {0x05, "G", true},
    {0x04, "H", true},
    {0x22, "I", true},
    {0x26, "J", true},
    {0x28, "K", true},
    {0x25, "L", true},
    {0x2E, "M", true},
    {0x2D, "N", true},
    {0x1F, "O", true},
    {0x23, "P", true},
    {0x0C, "Q", true},
    {0x0F, "R", true},
    {0x01, "S", true},
    {0x11, "T", true},
    {0x20, "U", true},
    {0x09, "V", true},
    {0x0D, "W", true},
    {0x07, "X", true},
    {0x10, "Y", true},
    {0x06, "Z", true},
    // Digits of the main keyboard.
    {0x1D, "0", true},
    {0x12, "1", true},
    {0x13, "2", true},
    {0x14, "3", true},
    {0x15, "4", true},
    {0x17, "5", true},
    {0x16, "6", true},
    {0x1A, "7", true},
    {0x1C, "8", true},
    {0x19, "9", true},
    // Punctuation: the minus key, the equals key (shown as "+"), brackets, backslash, ; ' , . /
    {0x1B, "-", true},
    {0x18, "+", true},
    {0x21, "[", true},
    {0x1E, "]", true},
    {0x2A, "\\", true},
    {0x29, ";", true},
    {0x27, "'", true},
    {0x2B, ",", true},
    {0x2F, ".", true},
    {0x2C, "/", true},
    // Function keys.
    {0x7A, "F1", true},
    {0x78, "F2", true},
    {0x63, "F3", true},
    {0x76, "F4", true},
    {0x60, "F5", true},
    {0x61, "F6", true},
    {0x62, "F7", true},
    {0x64, "F8", true},
    {0x65, "F9", true},
    {0x6D, "F10", true},
    {0x67, "F11", true},
    {0x6F, "F12", true},
    {0x69, "F13", true},
    {0x6B, "F14", true},
    {0x71, "F15", true},
    {0x6A, "F16", true},
    {0x40, "F17", true},
    {0x4F, "F18", true},
    {0x50, "F19", true},
    // Keys that no shortcut may be made of.
    {0x30, "tab", false},
    {0x39, "caps Lock", false},
    {0x31, "space", false},
    {0x24, "return", false},
    {0x38, "left Shift", false},
    {0x3C, "right Shift", false},
    {0x3A, "left option", false},
    {0x3D, "right option", false},
    {0x3B, "left control", false},
    {0x3E, "right control", false},
    {0x37, "left command", false},
    {0x36, "right command", false},
    {0x33, "delete", false},
    {0x35, "esc", false},
    // Arrows.
    {0x7B, "\u2190", true},
    {0x7C, "\u2192", true},
    {0x7E, "\u2191", true},
    {0x7D, "\u2193", true},
    // Navigation keys, not allowed.
    {0x3F, "Fn", false},
    {0x75, "del", false},
    {0x73, "home", false},
    {0x77, "end", false},
    {0x74, "page up", false},
    {0x79, "page down", false},
    {0x47, "clear", false},
    // Keypad.
    {0x51, "=", true},
    {0x4B, "/", true},
    {0x43, "*", true},
    {0x4E, "-", true},
    {0x45, "+", true},
    {0x4C, "enter", false},
    {0x41, ".", true},
    {0x52, "0", true},
    {0x53, "1", true},
    {0x54, "2", true},
    {0x55, "3", true},
    {0x56, "4", true},
    {0x57, "5", true},
    {0x58, "6", true},
    {0x59, "7", true},
    {0x5B, "8", true},
    {0x5C, "9", true},
}};

}  // namespace

std::span<const KeyTableRow> KeyTableRows() { return kRows; }

// The pointer refers to the static table, so it stays valid; an unlisted code gives nullptr.
const KeyTableRow* FindKeyTableRow(std::uint16_t code)
{
    for (const KeyTableRow& row : kRows)
        if (row.code == code)
            return &row;
    return nullptr;
}

std::string ShortcutModifierPrefix(KeyModifiers modifiers)
{
    std::string prefix;
    // Counts glyphs, since prefix.size() counts bytes.
    int glyphs = 0;
    auto add = [&](bool held, const char* glyph) {
        if (held) {
            prefix += glyph;
            ++glyphs;
        }
    };
    add(modifiers.option, "\u2325");
    add(modifiers.control, "\u2303");
    add(modifiers.shift, "\u21E7");
    // At most three glyphs are shown. Option, control and shift together leave command out, while
    // option and command give both.
    if (glyphs < 3)
        add(modifiers.command, "\u2318");
    return prefix;
}

KeyCaptureResult CaptureShortcutKey(bool editing, std::uint16_t code, KeyModifiers modifiers)
{
    if (!editing)
        return {};
    // Tested before the table, where return, enter, delete and del are marked as not allowed and
    // would be ignored.
    if (code == keycode::kReturn || code == keycode::kKeypadEnter)
        return {KeyCaptureResult::EndCapture, {}};
    if (code == keycode::kForwardDelete || code == keycode::kDelete)
        return {KeyCaptureResult::Clear, {}};
    const KeyTableRow* row = FindKeyTableRow(code);
    if (!row || !row->allowed)
        return {};
    // Code 0x60 with option and shift gives the two glyphs followed by F5.
    return {KeyCaptureResult::SetText, ShortcutModifierPrefix(modifiers) + row->name};
}
