// What the settings and status panels work out for themselves: the grain composition and its filtered lists, the
// monochrome grid, the date and backup-name formats, the media texts and statuses, the title suffix, the movie-mode
// rule and the finder grid's working copy, as tables; and the watched list at the front once after showing.
#include <gtest/gtest.h>

#include <cstring>

#include "panels/framework/PanelRef.h"
#include "panels/settings/KVTCtrlFinderGridWindow.h"
#include "panels/settings/KVTCtrlImageQualitySettings.h"
#include "panels/settings/KVTCtrlMediaInfo.h"
#include "panels/settings/KVTCtrlSetUp.h"
#include "panels/settings/KVTCtrlShootingSettings.h"
#include "panels/settings/KVTCtrlTitlePain.h"
#include "props/DevicePropDesc.h"

namespace {

// Exercises the panels' own calculations directly, with no host, session or camera behind them.
// Most tests run a table of inputs through static functions and compare the results. The stateful
// ones hold a single panel in Made and depend on the order of their calls, since each step checks
// what the previous ones left: a layout before cell lookups, a load before grid reads, one
// collection before the next. Made hands the new panel to a PanelRef and gives typed access to it,
// so the tests never delete a panel themselves.
template <typename Panel>
struct Made {
    Made() : ref(PanelRef::Adopt(new Panel())) {}
    // The downcast is unchecked. It holds because the constructor puts a Panel into ref, so ref
    // must not be reassigned to a panel of another class.
    Panel& operator*() const { return static_cast<Panel&>(*ref); }
    Panel* operator->() const { return static_cast<Panel*>(ref.get()); }
    PanelRef ref;
};

using Quality = KVTCtrlImageQualitySettings;

// One camera code packs two settings. Strength takes the values 1, 2 and 4, size the values 1 and
// 2, and the codes don't run in order: 7, not 4, is strength 1 at the large size.
TEST(GrainEffect, CodesSplitIntoStrengthAndSizeAndTheListsKeepOnlyWhatTheCameraSupports)
{
    // Code 3 splits into strength 4 and size 1, code 5 into strength 4 and size 2. Codes outside
    // the six known ones, such as 0 and 6, give -1 for both parts.
    const struct {
        long code, strength, size;
    } codes[] = {{1, 1, 1}, {2, 2, 1}, {3, 4, 1}, {7, 1, 2}, {4, 2, 2}, {5, 4, 2}, {6, -1, -1}, {0, -1, -1}};
    for (const auto& c : codes) {
        EXPECT_EQ(Quality::GrainStrengthOf(c.code), c.strength) << c.code;
        EXPECT_EQ(Quality::GrainSizeOf(c.code), c.size) << c.code;
    }

    // Each list walks the possible parts in fixed order and puts 0 or an empty key where no
    // described code has that part. For 1, 2, 7, 4 the strengths are 1, 2 and then 0, as neither 3
    // nor 5 is there to supply strength 4. Repeated placeholders collapse, so an empty description
    // gives one 0, not three.
    const struct {
        std::vector<long> described;
        std::vector<long> strengths, sizes;
        std::vector<std::string> strengthKeys, sizeKeys;
    } lists[] = {
        {{1, 2, 7, 4},
         {1, 2, 0},
         {1, 2},
         {"KVCamera_GrainEffect_OFF", "KVCamera_GrainEffect_P1", ""},
         {"KVCamera_GrainEffectSize_SMALL", "KVCamera_GrainEffectSize_LARGE"}},
        // Strengths 1 and 4 of the small size only: the missing ones show as 0 and "", each once.
        {{1, 3},
         {1, 0, 4},
         {1, 0},
         {"KVCamera_GrainEffect_OFF", "", "KVCamera_GrainEffect_P2"},
         {"KVCamera_GrainEffectSize_SMALL", ""}},
        {{}, {0}, {0}, {""}, {""}},
    };
    for (const auto& l : lists) {
        EXPECT_EQ(Quality::SupportedGrainParts(l.described, false), l.strengths);
        EXPECT_EQ(Quality::SupportedGrainParts(l.described, true), l.sizes);
        EXPECT_EQ(Quality::SupportedGrainPartKeys(l.described, false), l.strengthKeys);
        EXPECT_EQ(Quality::SupportedGrainPartKeys(l.described, true), l.sizeKeys);
    }
}

// The grid has 37 steps of ten per axis, from -180 to 180, so 1369 cells. Before a layout, lookups
// answer -1 and the marker is still a valid pointer, with zero size.
TEST(ColorMonochromeGrid, CellsHitTestAndMarkerFollowTheLayoutAndAnswerNoneBeforeIt)
{
    Made<Quality> panel;
    EXPECT_EQ(panel->FindColorMonochromeCell(0, 0), -1);
    EXPECT_EQ(panel->HitTestColorMonochromeGrid(10.0, 5.0), -1);
    const ColorMonochromeMarker* unplaced = panel->SetColorMonochromeMarker(0, 0);
    EXPECT_EQ(unplaced->width, 0.0f);
    EXPECT_EQ(unplaced->height, 0.0f);

    panel->LayoutColorMonochromeGrid(0, 0, 370, 185);
    EXPECT_EQ(panel->GetColorCellCount(), 1369);
    // The first value picks the column and the second the row: index = (mg + 180) / 10 * 37 + (wc
    // + 180) / 10. For 0, 0 that is 18 * 37 + 18 = 684. A value between steps, like 5, or past the
    // end, like 190, isn't rounded or clamped but gives -1.
    const struct {
        long wc, mg;
        int cell;
    } finds[] = {{0, 0, 684},      {-180, -180, 0}, {180, 180, 1368}, {180, -180, 36},
                 {-180, -170, 37}, {5, 0, -1},      {190, 0, -1}};
    for (const auto& f : finds)
        EXPECT_EQ(panel->FindColorMonochromeCell(f.wc, f.mg), f.cell) << f.wc << " " << f.mg;
    // Left and top edges belong to a cell, the right and bottom edges to the next one.
    const struct {
        // Cells are 370 / 37 = 10 wide and 185 / 37 = 5 high, so the point 10, 5 falls in column 1
        // of row 1, which is 37 + 1 = 38.
        double x, y;
        int cell;
    } hits[] = {{10.0, 5.0, 38}, {9.999, 4.999, 0}, {0, 0, 0}, {369.9, 184.9, 1368}, {370, 0, -1}, {-0.1, 0, -1}};
    for (const auto& h : hits)
        EXPECT_EQ(panel->HitTestColorMonochromeGrid(h.x, h.y), h.cell) << h.x << " " << h.y;

    // Cell 684 starts at 180, 90 and is 10 by 5. The marker is a 5 by 5 square centred in it, so
    // its left edge is 180 + 2.5.
    const ColorMonochromeMarker* marker = panel->SetColorMonochromeMarker(0, 0);
    EXPECT_FLOAT_EQ(marker->left, 182.5f);
    EXPECT_FLOAT_EQ(marker->top, 90.0f);
    EXPECT_FLOAT_EQ(marker->width, 5.0f);
    EXPECT_FLOAT_EQ(marker->height, 5.0f);
    EXPECT_EQ(panel->SetColorMonochromeMarker(5, 0)->width, 0.0f) << "a value on no cell";

    // A second layout reuses the cells in place.
    const ColorMonochromeCell* cells = panel->GetColorCells();
    // Callers may keep the cell pointer across a new layout, but the coordinates behind it change.
    // Cells are now 1 by 1 from the origin 10, 20, so cell 684 has its left edge at 10 + 18 and
    // its vertical centre at 20 + 18 + 0.5.
    panel->LayoutColorMonochromeGrid(10, 20, 37, 37);
    EXPECT_EQ(panel->GetColorCells(), cells);
    EXPECT_FLOAT_EQ(cells[684].left, 28.0f);
    EXPECT_FLOAT_EQ(cells[684].centerY, 38.5f);
}

TEST(ColorMonochromeGrid, IsUsableOnlyWhenBothAxesLieOnIt)
{
    std::vector<long> whole;
    for (long v = -180; v <= 180; v += 10)
        whole.push_back(v);
    // Both lists must be non-empty and hold values that are on the grid. A partial list or a
    // single value is enough; 175 fails for lying between steps and 190 for lying outside the
    // range, though it is a multiple of ten.
    const struct {
        std::vector<long> first, second;
        bool usable;
    } ranges[] = {{whole, whole, true},  {whole, {0, 10, 20}, true}, {{0, 10, 20}, {-180}, true},
                  {whole, {185}, false}, {{175, 0}, whole, false},   {{}, whole, false},
                  {whole, {}, false},    {{190}, {0}, false},        {{-190}, {0}, false}};
    for (const auto& r : ranges) {
        const DevicePropDescLists2 lists{r.first, r.second};
        EXPECT_EQ(Quality::IsColorMonochromeRangeUsable(&lists), r.usable);
    }
    EXPECT_FALSE(Quality::IsColorMonochromeRangeUsable(nullptr));
}

TEST(ColorMonochromeName, ShowsTheCachedPairInTenths)
{
    Made<Quality> panel;
    EXPECT_EQ(panel->GetColorMonochromeName(), "") << "unread";
    // The 7s are sentinels: a failed read has to return -1 and leave the caller's variables as
    // they were.
    long wc = 7, mg = 7;
    EXPECT_EQ(panel->GetColorMonochrome(&wc, &mg), -1);
    EXPECT_EQ(wc, 7) << "nothing written for an unread value";
    // The division by ten truncates toward zero, so -35 shows as -3 and not -4. The getter still
    // returns the full -35, which means the text can't be turned back into the value.
    panel->UpdatePropValue("ColorMonochrome", -35, 40, 0);
    EXPECT_EQ(panel->GetColorMonochromeName(), "WC:-3 MG:4");
    EXPECT_EQ(panel->GetColorMonochrome(&wc, &mg), 0);
    EXPECT_EQ(wc, -35);
    EXPECT_EQ(mg, 40);
}

TEST(SetUpFormats, DatesByDisplayFormatAndTheBackupNameAsOneSafeComponent)
{
    struct tm t {};
    // struct tm counts years from 1900 and months from 0, so this is 5 March 2024, 9:07. Single
    // digits are chosen to show which fields are padded with a space and which with a zero.
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 9;
    t.tm_min = 7;
    const struct {
        // Format -1, an unread setting, falls back to the layout of format 1.
        long format;
        const char* text;
        const char* formatString;
    } dates[] = {
        {1, "2024. 3. 5  9:07", "%04d.%2d.%2d %2d:%02d"},
        {2, " 5. 3.2024  9:07", "%2d/%2d/%04d %2d:%02d"},
        // The month first with slashes; the format string a user interface is given has dots.
        {3, " 3/ 5/2024  9:07", "%2d.%2d.%04d %2d:%02d"},
        {-1, "2024. 3. 5  9:07", "%04d.%2d.%2d %2d:%02d"},
    };
    for (const auto& d : dates) {
        EXPECT_EQ(KVTCtrlSetUp::FormatDateTimeAs(d.format, t), d.text) << d.format;
        EXPECT_EQ(KVTCtrlSetUp::DateTimeFormatStringOf(d.format), d.formatString) << d.format;
    }

    // Slashes and control characters such as a newline become underscores, and leading dots are
    // dropped: "../.." joined to "x/y" loses its first two dots and becomes "_.._x_y". Dots
    // further in are kept.
    const struct {
        const char* maker;
        const char* model;
        const char* name;
    } names[] = {
        {"KORVALUX", "Q-M3", "KORVALUX_Q-M3_2024 3 5_ 907.dat"},
        {"../..", "x/y", "_.._x_y_2024 3 5_ 907.dat"},
        {".", "Q\nM", "_Q_M_2024 3 5_ 907.dat"},
    };
    for (const auto& n : names)
        EXPECT_EQ(KVTCtrlSetUp::BackupFileNameOf(n.maker, n.model, t), n.name) << n.model;
    // Camera texts too long for one file name are cut, never the date and ".dat" after them, nor a character.
    const std::string suffix = "_2024 3 5_ 907.dat";
    // The suffix takes 18 bytes of the 255, leaving 237 for the camera texts. In the second row
    // the two-byte character would occupy bytes 237 and 238, so it goes entirely and the name ends
    // up at 236 + 18 = 254 bytes. The limit counts bytes, not characters.
    const struct {
        std::string maker;
        std::size_t size;
    } longNames[] = {
        {std::string(400, 'K'), 255},
        {std::string(236, 'K') + "\xC3\xA9", 254},  // the limit falls inside the last character
    };
    for (const auto& n : longNames) {
        const std::string name = KVTCtrlSetUp::BackupFileNameOf(n.maker, "Q", t);
        EXPECT_EQ(name.size(), n.size) << name;
        EXPECT_EQ(name.substr(name.size() - suffix.size()), suffix) << name;
    }
}

TEST(MediaTexts, RemainingTextAndTheStatusesEachModeAccepts)
{
    // Status 1 shows the count only when it is positive, leaving 0 and -1 blank. Status 7 shows
    // "0" whatever count comes with it, and the other statuses here show nothing.
    const struct {
        long status, remaining;
        const char* text;
    } texts[] = {{1, 0, ""}, {1, 250, "250"}, {7, 123, "0"}, {2, 250, ""}, {-1, 5, ""}, {1, -1, ""}};
    for (const auto& t : texts)
        EXPECT_EQ(KVTCtrlMediaInfo::FormatRemaining(t.status, t.remaining), t.text) << t.status << " " << t.remaining;

    // Acceptance depends on the pair, not on the status alone: 7 passes in mode 2 but not in mode
    // 3, and 2 passes in mode 3. Mode 1 takes even 0 and 9 but still refuses the unread -1, and
    // modes outside 1 to 3 refuse status 1.
    const struct {
        long mode, status;
        bool accepted;
    } statuses[] = {{2, 4, true},   {2, 3, false},  {2, 1, true},  {2, 7, true}, {3, 6, true},
                    {3, 7, false},  {3, 2, true},   {3, 1, false}, {1, 9, true}, {1, 0, true},
                    {1, -1, false}, {-1, 1, false}, {4, 1, false}, {0, 1, false}};
    for (const auto& s : statuses)
        EXPECT_EQ(KVTCtrlMediaInfo::IsStatusAccepted(s.mode, s.status), s.accepted) << s.mode << " " << s.status;
}

TEST(TitleText, TheLinkKindFollowsTheWholeInterfaceText)
{
    // USB2, IPX and ETHERNET begin with a known text, so a prefix comparison would wrongly give
    // them a suffix. Unknown or empty texts leave the title without one.
    const struct {
        const char* interfaceText;
        const char* title;
    } titles[] = {{"USB", "KORVALUX Q-M3(USB)"}, {"IP", "KORVALUX Q-M3(NETWORK)"}, {"ETHER", "KORVALUX Q-M3(NETWORK)"},
                  {"USB2", "KORVALUX Q-M3"},     {"IPX", "KORVALUX Q-M3"},         {"ETHERNET", "KORVALUX Q-M3"},
                  {"", "KORVALUX Q-M3"}};
    for (const auto& t : titles)
        EXPECT_EQ(KVTCtrlTitlePain::TitleTextOf("KORVALUX", "Q-M3", t.interfaceText), t.title) << t.interfaceText;
}

TEST(FinderGrid, MovieModesAndTheWorkingCopyOfTheGridRecord)
{
    // The flag selects which set of codes applies: 8 means movie only when it is false, 353 only
    // when it is true. The rows 256, 257, 264 and 265 pin both ends of the accepted range.
    const struct {
        bool modeReported;
        long value;
        bool movie;
    } modes[] = {{true, 353, true},  {true, 260, true},  {true, 257, true}, {true, 264, true}, {true, 256, false},
                 {true, 265, false}, {true, 352, false}, {true, 8, false},  {false, 8, true},  {false, 353, false}};
    for (const auto& m : modes)
        EXPECT_EQ(KVTCtrlFinderGridWindow::IsMovieModeValue(m.modeReported, m.value), m.movie) << m.value;

    Made<KVTCtrlFinderGridWindow> grid;
    EXPECT_EQ(grid->GetFrameGuideMode(), -1) << "a fresh panel has read nothing";
    std::uint8_t half[KVTCtrlFinderGridWindow::kHalfSize];
    std::memset(half, 0x5A, sizeof half);
    EXPECT_FALSE(grid->GetGridInfo(half, 1)) << "no working copy yet";
    EXPECT_FALSE(grid->IsGridInfoSame());
    // The load fails, yet it still creates the working copy, which is why the same read that
    // failed above succeeds from here on.
    EXPECT_FALSE(grid->LoadGridInfo()) << "the cache holds no record";

    std::uint8_t read[KVTCtrlFinderGridWindow::kHalfSize];
    // This must be an ASSERT: read is uninitialised, so its first byte means nothing if the call
    // fails.
    ASSERT_TRUE(grid->GetGridInfo(read, 1));
    EXPECT_EQ(read[0], 0) << "a failed load leaves zeros";
    grid->SetGridInfo(2, half);
    EXPECT_FALSE(grid->IsGridInfoSame());
    ASSERT_TRUE(grid->GetGridInfo(read, 2));
    EXPECT_EQ(std::memcmp(read, half, sizeof half), 0);
    // 0x11 differs from both the zeros and the 0x5A pattern, so a write from either half would
    // show.
    std::memset(read, 0x11, sizeof read);
    EXPECT_FALSE(grid->GetGridInfo(read, 3));
    EXPECT_EQ(read[0], 0x11) << "kind 3 writes nothing";
    grid->SetGridInfo(3, half);
    ASSERT_TRUE(grid->GetGridInfo(read, 1));
    EXPECT_EQ(read[0], 0) << "kind 3 stores nothing";
    // Clearing removes the 0x5A edit, so the comparison that failed after it now holds. It doesn't
    // return to the fresh panel's state, where the comparison is false.
    grid->ClearGridInfo();
    EXPECT_TRUE(grid->IsGridInfoSame());
}

TEST(WatchedProperties, AShownPanelPutsItsNamesAtTheFrontOnceAndAHiddenOneAddsNothing)
{
    Made<KVTCtrlShootingSettings> panel;
    // Each call builds a new list holding just Aperture, so any difference between two collections
    // comes from state kept in the panel.
    const auto collect = [&] {
        PropKeyList watched;
        AddMonitorProperty(watched, "Aperture", false);
        panel->CollectMonitorProperties(watched);
        return watched;
    };
    panel->SetShowCtrl(true);
    PropKeyList first = collect();
    // Six names from the panel join Aperture. The size is asserted first because front and the
    // index below would be undefined on a shorter list.
    ASSERT_EQ(first.size(), 7u);
    EXPECT_EQ(first.front().name, "DriveMode");
    EXPECT_EQ(first[5].name, "DigitalTeleconverter");
    PropKeyList second = collect();
    ASSERT_EQ(second.size(), 7u);
    EXPECT_EQ(second.front().name, "Aperture") << "appended after the first collection";

    panel->SetShowCtrl(false);
    EXPECT_EQ(collect().size(), 1u);
}

}  // namespace
