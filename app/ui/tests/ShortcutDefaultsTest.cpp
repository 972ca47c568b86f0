// The shortcut table as shipped: the bundle's ShortcutDefault.plist, what its reader accepts, and the Shortcuts
// tab's Reset, which shows it again.
#include <gtest/gtest.h>

#include <set>

#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "WindowTestSupport.h"
#include "host/Strings.h"
#include "testsupport/TempDir.h"
#include "ui/InputKeyText.h"
#include "ui/KeyTable.h"
#include "ui/SetupWindowController.h"
#include "ui/ShortcutDefaults.h"
#include "ui/ShortcutRows.h"

namespace {

// Checks the shipped shortcut table from three sides: its content, the forms its reader refuses,
// and what the Shortcuts tab shows after Reset. The path comes from the bundle and is empty when
// the resource is missing. The table holds 32 entries, and a link value of 32 means that an entry
// is linked to none. Shipped combinations are compared with the texts a key press could really
// produce, which are gathered by running the capture function over the whole key table.
std::string shippedTable()
{
    return AppBundle().resource(kShortcutDefaultsName, kShortcutDefaultsType).value_or(std::string());
}

// Every text a value cell can capture: an allowed key with any modifiers.
std::set<std::string> capturableTexts()
{
    // A set, because different presses can give the same text: command is dropped when all four
    // modifiers are held, and keypad digits share their names with the main ones.
    std::set<std::string> texts;
    for (const KeyTableRow& row : KeyTableRows())
        for (int bits = 0; bits < 16; ++bits) {
            // Each bit is one modifier, so 0 to 15 covers all the combinations. For example 5 is
            // option and shift.
            const KeyModifiers modifiers{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
            const KeyCaptureResult result = CaptureShortcutKey(true, row.code, modifiers);
            // Keys that are ignored, clear the cell or end the capture add nothing.
            if (result.action == KeyCaptureResult::SetText)
                texts.insert(result.text);
        }
    return texts;
}

TEST(ShortcutDefaults, TheShippedTableNamesEveryEntryWithACombinationACellCouldCapture)
{
    const std::string path = shippedTable();
    // Asserted first, so a missing resource is not reported as a reading error.
    ASSERT_FALSE(path.empty()) << "the bundle ships ShortcutDefault.plist";
    std::string error;
    const auto entries = ReadShortcutDefaults(path, &error);
    ASSERT_TRUE(entries) << error;
    ASSERT_EQ(entries->size(), RAVEL_SHORTCUT_COUNT);

    const std::set<std::string> capturable = capturableTexts();
    // Keys, functions and combinations are collected across the loop to find repeats.
    std::set<std::string> keys, combinations;
    std::set<int> functions;
    for (const _SHORTCUT_INFO& entry : *entries) {
        const std::string key = entry.sKey, value = entry.sDefaultValue;
        SCOPED_TRACE(key);
        EXPECT_TRUE(keys.insert(key).second) << "each function once";
        EXPECT_TRUE(functions.insert(entry.sFunction).second);
        // A missing title comes back as its own lookup key, so a result equal to the key means
        // there is no translation.
        EXPECT_NE(host::localizedString(AppBundle(), "SETUP_SHORTCUT_" + key), "SETUP_SHORTCUT_" + key) << "a title";
        // As shipped, the current value starts out equal to the default.
        EXPECT_STREQ(entry.sValue, entry.sDefaultValue);
        // Any other link must be an index from 0 to 31, because it is used to find the entry whose
        // combination is shown.
        if (entry.sLinkageFunction != static_cast<std::int32_t>(RAVEL_SHORTCUT_COUNT)) {
            ASSERT_GE(entry.sLinkageFunction, 0);
            ASSERT_LT(entry.sLinkageFunction, static_cast<std::int32_t>(RAVEL_SHORTCUT_COUNT));
            EXPECT_TRUE(entry.sReadOnly) << "a linked entry shows another's combination";
            EXPECT_TRUE(value.empty());
            // A linked entry has no text of its own, so it would fail the capture check below, and
            // several of them would count as repeats.
            continue;
        }
        EXPECT_TRUE(capturable.count(value)) << value;
        EXPECT_TRUE(combinations.insert(value).second) << value << " given twice";
    }
}

TEST(ShortcutDefaults, AFileOfAnotherFormIsRefused)
{
    testsupport::TempDir dir;
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">";
    auto entry = [](const std::string& members) { return "<dict>" + members + "</dict>"; };
    // The two members an entry cannot do without. The cases below either leave one out or add a
    // bad member to this valid pair.
    const std::string good = "<key>Function</key><integer>7</integer><key>Key</key><string>Shoot</string>";
    struct Case {
        const char* what;
        std::string body;
    };
    // Each case has one thing wrong, so that a refusal can be traced to it. The link of 33 is the
    // first value past 32, which is still valid as no link.
    const Case refused[] = {
        {"not a property list", "<array>"},
        {"a dictionary at the top", "<dict></dict>"},
        {"more than 32 entries", "<array>" +
                                     [&] {
                                         // Thirty-three entries that are each valid alone, so only
                                         // their number can cause the refusal.
                                         std::string all;
                                         for (int i = 0; i < 33; ++i)
                                             all += entry(good);
                                         return all;
                                     }() +
                                     "</array>"},
        {"an entry of another kind", "<array><string>Shoot</string></array>"},
        {"no function", "<array>" + entry("<key>Key</key><string>Shoot</string>") + "</array>"},
        {"no key", "<array>" + entry("<key>Function</key><integer>1</integer>") + "</array>"},
        {"a key too long", "<array>" +
                               entry("<key>Function</key><integer>1</integer><key>Key</key><string>" +
                                     std::string(64, 'K') + "</string>") +
                               "</array>"},
        {"a link outside the entries",
         "<array>" + entry(good + "<key>LinkageFunction</key><integer>33</integer>") + "</array>"},
        {"read-only as text", "<array>" + entry(good + "<key>ReadOnly</key><string>yes</string>") + "</array>"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        // The same file is overwritten for every case.
        testsupport::writeFile(dir.file("t.plist"), head + c.body + "</plist>");
        std::string error;
        EXPECT_FALSE(ReadShortcutDefaults(dir.file("t.plist"), &error));
        // A refusal must also give a reason, not just an empty result.
        EXPECT_FALSE(error.empty());
    }
    // The error argument may be left out.
    EXPECT_FALSE(ReadShortcutDefaults(dir.file("missing.plist")));

    // A shorter table leaves the other entries empty and linked to none.
    testsupport::writeFile(dir.file("t.plist"), head + "<array>" + entry(good) + "</array></plist>");
    const auto entries = ReadShortcutDefaults(dir.file("t.plist"));
    ASSERT_TRUE(entries);
    EXPECT_EQ((*entries)[0].sFunction, 7);
    EXPECT_STREQ((*entries)[0].sKey, "Shoot");
    // Neither entry names a link, so both the one that was read and the unused last one must hold
    // 32. A default of 0 would link them to the first entry.
    EXPECT_EQ((*entries)[0].sLinkageFunction, 32);
    EXPECT_STREQ((*entries)[31].sKey, "");
    EXPECT_EQ((*entries)[31].sLinkageFunction, 32);
}

TEST(ShortcutDefaults, ResetShowsTheShippedTableAndStoresNothing)
{
    MemorySettings settings;  // the bridge keeps no shortcut entries: the window gets them all zero
    SetupWindowController window(AppBundle(), &settings, &settings, nullptr);
    ASSERT_NE(window.window(), nullptr);
    window.showWindow();
    auto* table = window.outlet<QTableWidget>("tblShortcut");
    ASSERT_NE(table, nullptr);
    // Fetches the widget anew on each call, so it stays valid even if a refill of the table
    // replaces the cells.
    auto cell = [&](int row) { return qobject_cast<InputKeyText*>(table->cellWidget(row, 1)); };
    ASSERT_EQ(table->rowCount(), 32);
    // With all-zero entries there is no key to find a title for, so the row shows this
    // placeholder.
    EXPECT_EQ(table->item(0, 0)->text(), "(unnamed)");

    // A combination captured before the reset is replaced.
    QTest::mouseClick(cell(0), Qt::LeftButton);
    // The mouse click has to come first: without it the cell is not capturing and the key press
    // would be ignored.
    QTest::keyClick(cell(0), Qt::Key_J, Qt::ControlModifier);
    ASSERT_EQ(cell(0)->text(), "⌃J");

    window.outlet<QPushButton>("btnShortcutReset")->click();
    // The expected values come from the same reader as the shipped table test, so this part checks
    // the window rather than the file.
    const auto shipped = ReadShortcutDefaults(shippedTable());
    ASSERT_TRUE(shipped);
    ASSERT_EQ(table->rowCount(), 32);
    std::size_t linked = 0;
    for (int row = 0; row < 32; ++row) {
        const _SHORTCUT_INFO& entry = (*shipped)[static_cast<std::size_t>(row)];
        SCOPED_TRACE(entry.sKey);
        EXPECT_EQ(table->item(row, 0)->text(), QString::fromStdString(host::localizedString(
                                                   AppBundle(), std::string("SETUP_SHORTCUT_") + entry.sKey)));
        const bool isLinked = entry.sLinkageFunction != 32;
        // A linked row shows the combination of the entry it points to, because its own default is
        // empty.
        const _SHORTCUT_INFO& shown = isLinked ? (*shipped)[static_cast<std::size_t>(entry.sLinkageFunction)] : entry;
        EXPECT_EQ(cell(row)->text().toStdString(), shown.sDefaultValue);
        EXPECT_EQ(cell(row)->restriction(), entry.sReadOnly);
        linked += isLinked;
    }
    // Fixed texts for the first row, independent of the reader, so a fault shared by reader and
    // window would still be noticed here.
    EXPECT_EQ(table->item(0, 0)->text(), "Shoot");
    EXPECT_EQ(cell(0)->text(), "⌘S");
    // Makes sure the loop really went through a linked row; otherwise that case would pass without
    // being tested.
    EXPECT_GT(linked, 0u) << "the shipped table shows a linked entry";
    // Neither the captured combination nor the reset may reach the settings store.
    EXPECT_EQ(settings.writes.load(), 0);
}

}  // namespace
