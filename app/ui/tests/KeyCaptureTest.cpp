// The shortcut key table and what a key press makes of a value cell's text.
#include <gtest/gtest.h>

#include <set>

#include "ui/InputKeyText.h"
#include "ui/KeyTable.h"

namespace {

// Checks the table of shortcut keys and the two steps that turn a key press into a cell's text.
// ShortcutKeyCode maps a Qt key and its keypad flag to a key code, and CaptureShortcutKey turns a
// code and its modifiers into an action and a text. The tests feed each step on its own, with the
// table's names as the common reference.
constexpr KeyModifiers kNone{};

TEST(KeyTable, HasEveryRowOnceInTheDocumentedGroups)
{
    auto rows = KeyTableRows();
    // Asserted rather than expected, because the rows are indexed up to 106 below.
    ASSERT_EQ(rows.size(), 107u);
    std::set<unsigned> codes;
    int allowed = 0;
    for (const KeyTableRow& row : rows) {
        // Rows are looked up by code, so a code may occur only once; insert reports false for a
        // repeat.
        EXPECT_TRUE(codes.insert(row.code).second) << "code " << row.code << " twice";
        allowed += row.allowed;
    }
    // The flag adds as 0 or 1, and 85 rows must be allowed.
    EXPECT_EQ(allowed, 107 - 14 - 7 - 1);
    EXPECT_STREQ(rows[0].name, "A");
    EXPECT_STREQ(rows[106].name, "9");
}

TEST(KeyCapture, PressesGiveTheDocumentedTexts)
{
    struct Case {
        const char* what;
        std::uint16_t code;
        // The flags stand in the order option, control, shift, command, as the expected symbols
        // show.
        KeyModifiers modifiers;
        KeyCaptureResult::Action action;
        const char* text;
    };
    // Only SetText carries a text. Clear and Ignore both return an empty one, so the action is
    // what tells emptying the cell from leaving it alone.
    const Case cases[] = {
        {"all four modifiers drop command", 0x28, {true, true, true, true}, KeyCaptureResult::SetText, "⌥⌃⇧K"},
        {"command and shift", 0x12, {false, false, true, true}, KeyCaptureResult::SetText, "⇧⌘1"},
        {"plain letter", 0x00, kNone, KeyCaptureResult::SetText, "A"},
        {"equals key shows plus", 0x18, kNone, KeyCaptureResult::SetText, "+"},
        {"keypad 5", 0x57, kNone, KeyCaptureResult::SetText, "5"},
        {"keypad minus", 0x4E, kNone, KeyCaptureResult::SetText, "-"},
        {"arrow up", 0x7E, {false, true, false, false}, KeyCaptureResult::SetText, "⌃↑"},
        {"F19", 0x50, kNone, KeyCaptureResult::SetText, "F19"},
        {"tab", 0x30, kNone, KeyCaptureResult::Ignore, ""},
        {"space", 0x31, {true, false, false, false}, KeyCaptureResult::Ignore, ""},
        {"escape", 0x35, kNone, KeyCaptureResult::Ignore, ""},
        {"a modifier alone", 0x38, {false, false, true, false}, KeyCaptureResult::Ignore, ""},
        {"home", 0x73, kNone, KeyCaptureResult::Ignore, ""},
        {"grave accent is not in the table", 0x32, kNone, KeyCaptureResult::Ignore, ""},
        {"delete empties", 0x33, kNone, KeyCaptureResult::Clear, ""},
        {"forward delete empties", 0x75, kNone, KeyCaptureResult::Clear, ""},
        {"return ends", 0x24, kNone, KeyCaptureResult::EndCapture, ""},
        {"keypad enter ends", 0x4C, kNone, KeyCaptureResult::EndCapture, ""},
    };
    for (const Case& c : cases) {
        KeyCaptureResult result = CaptureShortcutKey(true, c.code, c.modifiers);
        EXPECT_EQ(result.action, c.action) << c.what;
        EXPECT_EQ(result.text, c.text) << c.what;
    }
    // Code 0 is a real key, the letter A, so this press is ignored only because capturing is off.
    EXPECT_EQ(CaptureShortcutKey(false, 0x00, kNone).action, KeyCaptureResult::Ignore) << "not capturing";
}

TEST(KeyCapture, QtKeysMapOntoTheTable)
{
    struct Case {
        int key;
        bool keypad;
        const char* name;
    };
    // A shifted character maps to the key that types it, so the exclamation mark gives 1. The
    // keypad flag selects between keys of the same name, such as the two 5s.
    const Case cases[] = {{Qt::Key_K, false, "K"},    {Qt::Key_Exclam, false, "1"}, {Qt::Key_5, true, "5"},
                          {Qt::Key_5, false, "5"},    {Qt::Key_Minus, true, "-"},   {Qt::Key_F12, false, "F12"},
                          {Qt::Key_Left, false, "←"}, {Qt::Key_Plus, false, "+"},   {Qt::Key_Period, true, "."}};
    for (const Case& c : cases) {
        std::optional<std::uint16_t> code = ShortcutKeyCode(c.key, c.keypad);
        // Both lookups are asserted before use, since an empty code or a missing row would be
        // dereferenced on the lines that follow.
        ASSERT_TRUE(code) << c.name;
        ASSERT_NE(FindKeyTableRow(*code), nullptr) << c.name;
        EXPECT_STREQ(FindKeyTableRow(*code)->name, c.name);
    }
    EXPECT_FALSE(ShortcutKeyCode(Qt::Key_QuoteLeft, false)) << "grave accent";
    EXPECT_FALSE(ShortcutKeyCode(Qt::Key_Help, false));
}

}  // namespace
