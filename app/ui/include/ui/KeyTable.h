#pragma once
// The keys a shortcut can be made of: each key by its virtual key code (the codes of the desktop keyboard layout
// the settings file's shortcut texts were first written with), the name a shortcut text shows for it, and whether
// it may be captured at all.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct KeyTableRow {
    std::uint16_t code;
    const char* name;
    bool allowed;
};

// The 107 rows, searched from the first; the first row whose code matches decides.
std::span<const KeyTableRow> KeyTableRows();
const KeyTableRow* FindKeyTableRow(std::uint16_t code);

namespace keycode {
constexpr std::uint16_t kReturn = 36, kKeypadEnter = 76, kDelete = 51, kForwardDelete = 117;
}

struct KeyModifiers {
    bool option = false, control = false, shift = false, command = false;
};

// The glyphs before the key name: option, control, shift, then command only while fewer than three are there.
std::string ShortcutModifierPrefix(KeyModifiers modifiers);

// What one key press does to a value cell that is capturing.
struct KeyCaptureResult {
    enum Action { Ignore, EndCapture, Clear, SetText } action = Ignore;
    std::string text;  // SetText: the new text
};
KeyCaptureResult CaptureShortcutKey(bool editing, std::uint16_t code, KeyModifiers modifiers);
