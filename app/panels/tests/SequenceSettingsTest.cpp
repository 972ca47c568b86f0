// The sequences' rules that need no camera: the interval engine's texts and listeners, the time-lapse panel's
// ranges and lists, the bracketing panel's count ranges, the focus range rule, the exposure positions and the
// nearest supported value.
#include <gtest/gtest.h>

#include "panels/sequences/CIntervalEventControl.h"
#include "panels/sequences/KVTCtrlSequentialShooting.h"
#include "panels/sequences/KVTCtrlTimelapse.h"

namespace {

// The formatter starts at the largest unit that isn't zero and keeps the smaller ones after it,
// even at zero. 3725 is 1 × 3600 + 2 × 60 + 5, while 3600 still shows its empty minutes and
// seconds; 0 leaves just "0 s".
TEST(IntervalEngine, FormatsTheRemainingTimeAndTheShotCount)
{
    const std::pair<long long, const char*> times[] = {
        {3725, "1 h 2 m 5 s"}, {125, "2 m 5 s"}, {59, "59 s"}, {0, "0 s"}, {3600, "1 h 0 m 0 s"}, {60, "1 m 0 s"}};
    for (const auto& [remaining, text] : times) {
        std::string out;
        CIntervalEventControl::FormatRemainTime(remaining, out);
        EXPECT_EQ(out, text) << remaining;
    }
    // The same string is passed to both calls, so the second check also proves that the text is
    // replaced and not appended: "7/10" becomes "7", the total dropped under kNoLimit.
    std::string out;
    CIntervalEventControl::FormatShotCount(7, 10, out);
    EXPECT_EQ(out, "7/10");
    CIntervalEventControl::FormatShotCount(7, CIntervalEventControl::kNoLimit, out);
    EXPECT_EQ(out, "7");
}

struct Heard {
    std::vector<std::pair<int, int>> calls;  // code, which context
};

// The context must point to a pair of the log and a tag number. The tag shows which registration
// the engine used, since every listener here shares this one function.
long Listen(int code, void* context)
{
    auto* tag = static_cast<std::pair<Heard*, int>*>(context);
    tag->first->calls.push_back({code, tag->second});
    return 0;
}

// Adding key 10 again swaps its context from first to second but leaves its place ahead of key 20,
// hence tags 2, 3. Removing the unknown key 99 must change nothing.
TEST(IntervalEngine, AListenerAddedTwiceIsCalledOnceWithItsLatestContextAndOthersKeepTheirOrder)
{
    CIntervalEventControl engine;
    Heard heard;
    std::pair<Heard*, int> first{&heard, 1}, second{&heard, 2}, other{&heard, 3};
    engine.AddListener(10, &Listen, &first);
    engine.AddListener(20, &Listen, &other);
    engine.AddListener(10, &Listen, &second);
    engine.NotifyListeners(INTERVAL_EVENT_SHOT_BEGIN);
    EXPECT_EQ(heard.calls, (std::vector<std::pair<int, int>>{{200, 2}, {200, 3}}));
    engine.RemoveListener(10);
    engine.RemoveListener(99);
    heard.calls.clear();
    engine.NotifyListeners(INTERVAL_EVENT_ENDED);
    EXPECT_EQ(heard.calls, (std::vector<std::pair<int, int>>{{205, 3}}));
}

// The panel is reference counted: released, never deleted.
struct TimelapsePanel {
    KVTCtrlTimelapse* panel = new KVTCtrlTimelapse();
    ~TimelapsePanel() { panel->Release(); }
    KVTCtrlTimelapse* operator->() const { return panel; }
};

// Gives the values in the order of Case::state, so one comparison covers them all. The holder
// comes by reference because a copy's destructor would release the same panel again.
std::vector<int> State(const TimelapsePanel& t)
{
    int minLow = 0, minHigh = 0, secLow = 0, secHigh = 0;
    t->GetMinuteRange(&minLow, &minHigh);
    t->GetSecondRange(&secLow, &secHigh);
    return {t->GetHour(), t->GetMinute(), t->GetSecond(), minLow, minHigh, secLow, secHigh};
}

// Hour 24 forces minute and second to 0 and closes both ranges. At 0 h 0 m the second's lower
// limit is 1, so 0 s becomes 1 s. The table also pins a difference: reaching 0 h 0 m through
// SetMinute keeps 30 s, through SetHour it gives 1 s. Values outside the outer ranges are clamped:
// hour 30 to 24, minute -4 to 0, second 75 to 59.
TEST(TimelapsePanel, TheSettersApplyTheRangeRuleAndKeepValuesWithinTheirOuterRanges)
{
    struct Case {
        std::vector<int> from;  // hour, minute, second
        void (KVTCtrlTimelapse::*set)(int);
        int value;
        std::vector<int> state;  // hour, minute, second, minute range, second range
    } cases[] = {
        {{0, 5, 30}, &KVTCtrlTimelapse::SetHour, 24, {24, 0, 0, 0, 0, 0, 0}},
        {{1, 0, 30}, &KVTCtrlTimelapse::SetHour, 0, {0, 0, 1, 0, 59, 1, 59}},
        {{0, 5, 30}, &KVTCtrlTimelapse::SetMinute, 0, {0, 0, 30, 0, 59, 1, 59}},
        {{0, 5, 0}, &KVTCtrlTimelapse::SetMinute, 0, {0, 0, 1, 0, 59, 1, 59}},
        {{1, 0, 0}, &KVTCtrlTimelapse::SetSecond, 0, {1, 0, 0, 0, 59, 0, 59}},
        {{1, 0, 0}, &KVTCtrlTimelapse::SetHour, 30, {24, 0, 0, 0, 0, 0, 0}},
        {{1, 0, 0}, &KVTCtrlTimelapse::SetMinute, -4, {1, 0, 0, 0, 59, 0, 59}},
        {{1, 0, 0}, &KVTCtrlTimelapse::SetSecond, 75, {1, 0, 59, 0, 59, 0, 59}},
    };
    for (const Case& c : cases) {
        TimelapsePanel t;
        // Hour and minute go first because they decide which seconds are allowed: 0 s is valid
        // under 1 h but not under 0 h 0 m.
        t->SetHour(c.from[0]);
        t->SetMinute(c.from[1]);
        t->SetSecond(c.from[2]);
        (t.panel->*c.set)(c.value);
        EXPECT_EQ(State(t), c.state) << "from " << c.from[0] << " h " << c.from[1] << " m " << c.from[2] << " s with "
                                     << c.value;
    }
    TimelapsePanel t;
    // -1 passes through unchanged, while 0 and -7 are raised to 1 and 5000 is cut to 999.
    const std::pair<int, int> counts[] = {{-1, -1}, {0, 1}, {-7, 1}, {5, 5}, {5000, 999}};
    for (const auto& [value, kept] : counts) {
        t->SetCount(value);
        EXPECT_EQ(t->GetCount(), kept) << value;
    }
}

TEST(TimelapsePanel, OffersItsValueLists)
{
    TimelapsePanel t;
    // "2" to "999" fill indexes 0 to 997 and "-1" takes index 998, which makes 999 entries. The
    // numeric range below differs: it starts at 1 and has no -1.
    const std::vector<std::string> counts = t->GetCountNames();
    ASSERT_EQ(counts.size(), 999u);
    EXPECT_EQ(counts.front(), "2");
    EXPECT_EQ(counts[997], "999");
    EXPECT_EQ(counts.back(), "-1");
    EXPECT_EQ(t->GetCountValues().back(), -1);
    int low = 0, high = 0;
    t->GetCountRange(&low, &high);
    EXPECT_EQ(std::make_pair(low, high), std::make_pair(1, 999));
    EXPECT_EQ(t->GetSecondNames().front(), "01") << "0 h 0 m: at least a second";
    // Hours are padded with a space, seconds with a zero.
    EXPECT_EQ(t->GetHourNames()[3], " 3");
    t->SetHour(24);
    EXPECT_EQ(t->GetSecondNames(), std::vector<std::string>{"00"});
    EXPECT_EQ(t->GetMinuteValues(), std::vector<long>{0});
}

TEST(BracketingPanel, CountRangesFollowTheStep)
{
    struct Case {
        int step, lowest, highest, result;
    } cases[] = {{0, 3, 31, 0}, {1, 3, 21, 10}, {2, 3, 11, 20}, {3, 0, 0, 3}, {-1, 0, 0, -1}};
    for (const Case& c : cases) {
        // Starting from -9 shows that an unknown step writes 0 to both limits instead of leaving
        // them alone; the step itself then comes back as the result.
        int lowest = -9, highest = -9;
        EXPECT_EQ(KVTCtrlSequentialShooting::ExposureBKTCntRange(c.step, &lowest, &highest), c.result) << c.step;
        EXPECT_EQ(std::make_pair(lowest, highest), std::make_pair(c.lowest, c.highest)) << c.step;
    }
}

// Start and end are sorted, moved out by one step each, then cut to the lens limits; the shots are
// the width over the step, rounded up. 950-990 becomes 850-1090, cut to 1000, and 150 / 100 gives
// 2. In the reversed range each margin stays with its own end: the limits are 0 - 30 and 1000 +
// 20, and 1050 / 100 gives 11.
TEST(BracketingPanel, TheFocusRangeRuleWidensByAStepAndStaysWithinTheLens)
{
    struct Case {
        FocusPosRange range;
        long start, end;
        long correctedStart, correctedEnd, shots;
    } cases[] = {
        {{0, 1000, 0, 0, 100}, 300, 500, 200, 600, 4},
        {{0, 1000, 0, 0, 100}, 500, 300, 200, 600, 4},
        {{0, 1000, 0, 0, 100}, 950, 990, 850, 1000, 2},
        {{1000, 0, 20, 30, 100}, 10, 990, -30, 1020, 11},  // A above B: the margins lie the other way round
        {{0, 1000000, 0, 0, 1}, 0, 1000000, 0, 1000000, KVTCtrlSequentialShooting::kMaxFocusShots},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(KVTCtrlSequentialShooting::IsUsableFocusRange(c.range));
        const FocusBracketRange r = KVTCtrlSequentialShooting::ApplyFocusRangeRule(c.range, c.start, c.end);
        EXPECT_EQ(r.correctedStart, c.correctedStart) << c.start << "-" << c.end;
        EXPECT_EQ(r.correctedEnd, c.correctedEnd) << c.start << "-" << c.end;
        EXPECT_EQ(r.shotCount, c.shots) << c.start << "-" << c.end;
    }
    // A range without a step, without a width, or beyond 32 bits is not usable.
    const FocusPosRange unusable[] = {
        {0, 0, 0, 0, 0}, {0, 1000, 0, 0, 0}, {0, 1000, 0, 0, -5}, {500, 500, 0, 0, 100}, {0, 1LL << 40, 0, 0, 100}};
    for (const FocusPosRange& r : unusable)
        EXPECT_FALSE(KVTCtrlSequentialShooting::IsUsableFocusRange(r)) << r.a << " " << r.b << " " << r.s;
}

struct ExposureCase {
    const char* name;
    long aeMode;
    int order, step, count;
    long shutter, aperture;                        // the current indexes (ranges 0 to 20 and 0 to 10)
    std::vector<std::pair<long, long>> positions;  // visited in order
    int shots;
};

// Mode 3 moves the shutter and mode 4 the aperture. Mode 6 passes on what the shutter can't take:
// from 1, two down stops at 0 and the last index lowers the aperture from 5 to 4. Mode 1 just
// stops at the limit, so three of five positions are {0, 5} and the expected count is 2.
TEST(BracketingSequence, ExposurePositionsAndTheShotsTheyTake)
{
    const ExposureCase cases[] = {
        {"A, 1 EV", 3, 1, 2, 3, 10, 5, {{7, 5}, {10, 5}, {13, 5}}, 3},
        {"S moves the aperture", 4, 1, 2, 3, 10, 5, {{10, 2}, {10, 5}, {10, 8}}, 3},
        {"P overflows into the aperture", 6, 1, 0, 5, 1, 5, {{0, 4}, {0, 5}, {1, 5}, {2, 5}, {3, 5}}, 5},
        {"M, centre first and skipped", 1, 0, 0, 3, 10, 5, {{9, 5}, {10, 5}, {11, 5}}, 3},
        {"M, reverse", 1, 2, 0, 3, 10, 5, {{11, 5}, {10, 5}, {9, 5}}, 3},
        {"M at the range's end", 1, 1, 0, 5, 0, 5, {{0, 5}, {0, 5}, {0, 5}, {1, 5}, {2, 5}}, 2},
        {"M, 1/2 EV", 1, 1, 1, 3, 10, 5, {{8, 5}, {10, 5}, {12, 5}}, 3},
    };
    for (const ExposureCase& c : cases) {
        // Indexes moved per position: 1, 2 or 3 for steps 0, 1 and 2. Order 2 negates them, which
        // reverses the run.
        const int unit = c.step == 0 ? 1 : c.step == 1 ? 2 : 3;
        const long dir = c.order == 2 ? -unit : unit;
        // Centres an odd count on the current exposure: for 5, half is 3 and the factors run from
        // -2 to 2. With unit 3 and count 3, shutter 10 visits 7, 10 and 13.
        const int half = (c.count + 1) / 2;
        std::vector<std::pair<long, long>> visited;
        for (int i = 0; i < c.count; ++i) {
            long s = 0, a = 0;
            KVTCtrlSequentialShooting::ExposureBKTPosition(c.aeMode, (1 - half + i) * dir, c.shutter, 0, 20, c.aperture,
                                                           0, 10, &s, &a);
            visited.push_back({s, a});
        }
        EXPECT_EQ(visited, c.positions) << c.name;
        EXPECT_EQ(KVTCtrlSequentialShooting::CountExposureShots(c.order, c.step, c.count, c.shutter, 0, 20, c.aperture,
                                                                0, 10, c.aeMode),
                  c.shots)
            << c.name;
    }
}

// 24 is 4 from 20 and 6 from 30, so index 1 wins; 25 is 5 from both and takes the higher. Values
// beyond the list get its nearest end.
TEST(BracketingSequence, TheNearestSupportedValueWinsAndATieGoesUp)
{
    DevicePropDesc desc;
    desc.m_vecValues = {10, 20, 30};
    const std::pair<long, long> cases[] = {{20, 1}, {24, 1}, {25, 2}, {5, 0}, {40, 2}, {16, 1}};
    for (const auto& [value, index] : cases) {
        DevicePropValue v;
        v.AssignLong(value);
        EXPECT_EQ(KVTCtrlSequentialShooting::FindNearestValueIndex(&v, &desc), index) << value;
    }
    DevicePropValue v;
    v.AssignLong(25);
    DevicePropDesc empty;
    // Index 0 is also the answer for an empty list or a null value, so a caller can't read it as
    // proof of a match and must check the list before indexing.
    EXPECT_EQ(KVTCtrlSequentialShooting::FindNearestValueIndex(&v, &empty), 0);
    EXPECT_EQ(KVTCtrlSequentialShooting::FindNearestValueIndex(nullptr, &desc), 0);
}

}  // namespace
