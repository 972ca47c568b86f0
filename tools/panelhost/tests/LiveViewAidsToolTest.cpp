// The live-view aids through the panel host program against camsim: the histogram of a live frame against the
// test's own computation over the same bytes decoded by libjpeg-turbo's djpeg, whole and inside the black belts,
// with the warnings painted; the pace at which the histogram is fed; JPEG and HEIF overlays and the files refused;
// the guide lines and the movable cross; and the aids' settings kept from one run to the next.
#include <sys/stat.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "ToolProcess.h"
#include "camsim/ImageFactory.h"
#include "camsim/LiveViewScene.h"

namespace {

using tethertest::waitUntil;
using toolprocess::ToolProcess;

constexpr std::uint16_t kImageSize = 0x5003;
// The picture size whose frames have belts on every side of the second-generation bodies.
constexpr std::int64_t kImageSizeWithBelts = 9;

// An R, G, B picture.
struct Pixmap {
    // Rows follow one another without padding, three bytes a pixel: in a picture 1024 wide, pixel
    // (2, 1) starts at byte (1024 + 2) * 3 = 3078. Coordinates are not checked against the size.
    unsigned width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* at(unsigned x, unsigned y) const { return &rgb[(std::size_t(y) * width + x) * 3]; }
    // The luminance the histogram counts, in whole numbers rounded down.
    unsigned luminance(unsigned x, unsigned y) const
    {
        // The weights add up to 10000, so white comes out at exactly 255; pure red gives 762195 /
        // 10000, cut to 76. Whole-number arithmetic leaves no rounding differences, which lets the
        // bins be compared for equality.
        const std::uint8_t* p = at(x, y);
        return (2989u * p[0] + 5866u * p[1] + 1145u * p[2]) / 10000u;
    }
};

// Takes only the binary form with 8-bit samples. Any other header, a comment line within it or too
// few pixel bytes gives nullopt.
std::optional<Pixmap> ReadPixmap(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    Pixmap p;
    int depth = 0;
    if (!(in >> magic >> p.width >> p.height >> depth) || magic != "P6" || depth != 255)
        return std::nullopt;
    // Exactly one whitespace byte parts the header from the pixels. Skipping whitespace freely
    // would also swallow leading pixel bytes that happen to have the value of a blank or a
    // newline.
    in.get();
    p.rgb.resize(std::size_t(p.width) * p.height * 3);
    if (!in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size())))
        return std::nullopt;
    return p;
}

// djpeg's pixels of a JPEG file, run without a shell.
std::optional<Pixmap> Djpeg(const std::string& jpeg, const std::string& out)
{
    // Each path is an argument of its own, so blanks or quotes in it need no escaping. The cast
    // only suits the function's signature, which takes pointers to non-const characters.
    const char* argv[] = {"djpeg", "-ppm", "-outfile", out.c_str(), jpeg.c_str(), nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, "djpeg", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return std::nullopt;
    int status = 0;
    // A program that cannot be started may show only here, as a child ending with status 127,
    // since posix_spawnp may return before the child has tried to run it.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return ReadPixmap(out);
}

bool HaveDjpeg()
{
    const char* path = std::getenv("PATH");
    // A std::string must not be made from a null pointer, so an unset PATH is read as an empty
    // list and the answer is false.
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (access((folder + "/djpeg").c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

struct Rect {
    unsigned left = 0, top = 0, right = 0, bottom = 0;  // inclusive
};

// The five histograms and the statistics, as the histogram panel defines them, and the pixels each warning
// paints; computed here from a picture's pixels over a rectangle.
struct Reference {
    std::array<std::array<std::uint64_t, 256>, 5> bins{};  // luminance, red, green, blue, combined
    std::uint64_t pixels = 0;
    std::array<std::uint64_t, 5> maxima{};  // luminance, red, green, blue, overall
    std::array<double, 5> means{}, deviations{};
    std::array<std::uint64_t, 5> medians{};
    std::uint64_t white = 0, black = 0;
};

// Without the warnings: thresholds out of every level's reach.
constexpr int kNoWhite = 256, kNoBlack = -1;

// The rectangle must lie inside the picture and hold at least one pixel: with none counted, the
// means and deviations would divide zero by zero.
Reference Compute(const Pixmap& p, const Rect& r, int whiteThreshold, int blackThreshold)
{
    Reference ref;
    for (unsigned y = r.top; y <= r.bottom; ++y) {
        for (unsigned x = r.left; x <= r.right; ++x) {
            const std::uint8_t* c = p.at(x, y);
            const int l = static_cast<int>(p.luminance(x, y));
            ++ref.bins[0][l];
            // The combined histogram takes three samples from each pixel: (10, 20, 10) adds two to
            // its level 10 and one to its level 20. That is why the mean, deviation and median
            // below count 3 * pixels for it.
            for (int k = 0; k < 3; ++k) {
                ++ref.bins[1 + k][c[k]];
                ++ref.bins[4][c[k]];
            }
            if (l >= whiteThreshold)
                ++ref.white;
            else if (l <= blackThreshold)
                ++ref.black;
            ++ref.pixels;
        }
    }
    for (int h = 0; h < 4; ++h) {
        // Levels 0 and 255 stay out of the maxima, so a large black or burnt-out area does not set
        // them: with 500 pixels at level 0 and 40 at level 100, the maximum is 40.
        for (int i = 1; i < 255; ++i)
            ref.maxima[h] = std::max(ref.maxima[h], ref.bins[h][i]);
        // The last slot is the highest of the first four maxima and not the combined histogram's
        // own. It is at least 1, even when every sample lies at 0 or 255.
        ref.maxima[4] = std::max({ref.maxima[4], ref.maxima[h], std::uint64_t{1}});
    }
    for (int h = 0; h < 5; ++h) {
        const double n = h == 4 ? 3.0 * ref.pixels : double(ref.pixels);
        std::uint64_t sum = 0;
        for (int i = 0; i < 256; ++i)
            sum += std::uint64_t(i) * ref.bins[h][i];
        ref.means[h] = double(sum) / n;
        double squares = 0;
        for (int i = 0; i < 256; ++i)
            squares += double(ref.bins[h][i]) * (i - ref.means[h]) * (i - ref.means[h]);
        ref.deviations[h] = std::sqrt(squares / n);
        // The median is the first level at which the running count reaches half, rounded down.
        // Five pixels at 10, 20, 30, 40 and 50 give half = 2, so the median is 20 and not 30. A
        // host that rounds otherwise fails the comparison.
        const std::uint64_t half = h == 4 ? 3 * ref.pixels / 2 : ref.pixels / 2;
        std::uint64_t cumulative = 0;
        for (int i = 0; i < 256; ++i) {
            cumulative += ref.bins[h][i];
            if (cumulative >= half) {
                ref.medians[h] = std::uint64_t(i);
                break;
            }
        }
    }
    return ref;
}

// The reply of "histogram dump".
struct Dump {
    std::string frame;
    std::uint64_t measured = 0, width = 0, height = 0, pixels = 0;
    std::array<std::array<std::uint64_t, 256>, 5> bins{};
    std::array<std::uint64_t, 5> maxima{}, medians{};
    std::array<double, 5> means{}, deviations{};
    std::uint64_t white = 0, black = 0;
};

// Reads the reply strictly in order, each label before its values. A missing or different label
// gives nullopt, so a change in the reply's layout fails at the parse and not as wrong numbers.
std::optional<Dump> ParseDump(const std::string& reply)
{
    std::istringstream in(reply);
    Dump d;
    std::string word;
    auto expect = [&](const char* name) { return static_cast<bool>(in >> word) && word == name; };
    auto bins = [&](std::array<std::uint64_t, 256>& out) {
        std::string list;
        if (!(in >> list))
            return false;
        std::istringstream values(list);
        std::string value;
        for (std::size_t i = 0; i < 256; ++i) {
            if (!std::getline(values, value, ','))
                return false;
            // Throws on text that is no number; the test then fails by the exception and not by a
            // nullopt.
            out[i] = std::stoull(value);
        }
        // A 257th value makes this last read succeed, and the list is refused as too long.
        return !std::getline(values, value, ',');
    };
    if (!expect("frame") || !(in >> d.frame) || !expect("measured") || !(in >> d.measured) || !expect("size") ||
        !(in >> d.width >> d.height) || !expect("pixels") || !(in >> d.pixels))
        return std::nullopt;
    const char* names[] = {"luminance", "red", "green", "blue", "combined"};
    for (int h = 0; h < 5; ++h) {
        if (!expect(names[h]) || !bins(d.bins[h]))
            return std::nullopt;
    }
    if (!expect("max"))
        return std::nullopt;
    // The reads in these loops are not checked one by one: once a read fails, the stream stays
    // failed, and the next label check returns nullopt.
    for (auto& v : d.maxima)
        in >> v;
    if (!expect("mean"))
        return std::nullopt;
    for (auto& v : d.means)
        in >> v;
    if (!expect("stddev"))
        return std::nullopt;
    for (auto& v : d.deviations)
        in >> v;
    if (!expect("median"))
        return std::nullopt;
    for (auto& v : d.medians)
        in >> v;
    if (!expect("painted") || !(in >> d.white >> d.black))
        return std::nullopt;
    return d;
}

void ExpectEqual(const Dump& d, const Reference& ref, const std::string& what)
{
    EXPECT_EQ(d.pixels, ref.pixels) << what;
    const char* names[] = {"luminance", "red", "green", "blue", "combined"};
    for (int h = 0; h < 5; ++h) {
        // Compared as a truth value, so a failure names the histogram without printing two lists
        // of 256 counts.
        EXPECT_TRUE(d.bins[h] == ref.bins[h]) << what << ": " << names[h] << " bins";
        EXPECT_EQ(d.medians[h], ref.medians[h]) << what << ": " << names[h] << " median";
        // A mean is one division of whole-number sums and must agree almost to the last bit. A
        // deviation adds up 256 rounded terms, so it gets a small tolerance instead.
        EXPECT_DOUBLE_EQ(d.means[h], ref.means[h]) << what << ": " << names[h] << " mean";
        EXPECT_NEAR(d.deviations[h], ref.deviations[h], 1e-9) << what << ": " << names[h] << " deviation";
        EXPECT_EQ(d.maxima[h], ref.maxima[h]) << what << ": maximum " << h;
    }
    EXPECT_EQ(d.white, ref.white) << what << ": white pixels painted";
    EXPECT_EQ(d.black, ref.black) << what << ": black pixels painted";
}

// The picture's edges inside the belts: the white frame line around it, found on the middle row and column.
Rect PictureInsideBelts(const Pixmap& p)
{
    Rect r;
    // Each edge is sought from the outside inwards and stops at the first pixel brighter than 128,
    // so the frame line itself belongs to the result. With nothing bright on the row, left ends at
    // the width and right at 0, a rectangle without pixels.
    const unsigned midY = p.height / 2, midX = p.width / 2;
    auto bright = [&](unsigned x, unsigned y) { return p.luminance(x, y) > 128; };
    while (r.left < p.width && !bright(r.left, midY))
        ++r.left;
    r.right = p.width - 1;
    while (r.right > 0 && !bright(r.right, midY))
        --r.right;
    while (r.top < p.height && !bright(midX, r.top))
        ++r.top;
    r.bottom = p.height - 1;
    while (r.bottom > 0 && !bright(midX, r.bottom))
        --r.bottom;
    return r;
}

// Four lines as x1 y1 x2 y2, at the thirds of a picture 800 wide and 531.25 high that starts at y
// 34.375. The verticals lie at 800 / 3 and 1600 / 3 and run down to 565.625; the first horizontal
// lies at 34.375 + 531.25 / 3 = 211.458.
const std::string kVioletGrid = "on GUIDELINE_COLOR_VIOLET grid 266.66666666666669 34.375 266.66666666666669 565.625 "
                                "533.33333333333337 34.375 533.33333333333337 565.625 0 211.45833333333334 800 "
                                "211.45833333333334 0 388.54166666666669 800 388.54166666666669";

class LiveViewAidsTool : public toolprocess::PanelHostToolFixture {
protected:
    // Asks again until the reply is no error, or the time is up.
    static std::string AskUntil(ToolProcess& tool, const std::string& command, double seconds = 20)
    {
        // Kept outside the lambda so that the last reply is returned even when the time runs out;
        // the caller's check then shows the host's final error.
        std::string reply;
        waitUntil(
            [&] {
                reply = tool.ask(command);
                return reply.rfind("error:", 0) != 0;
            },
            seconds);
        return reply;
    }
    // The guide lines' state once the session gives the picture's geometry.
    static std::string AskUntilGrid(ToolProcess& tool)
    {
        std::string reply;
        waitUntil([&] {
            // Until the geometry is known the reply lacks the grid part, though it is no error, so
            // AskUntil would return too early here.
            reply = tool.ask("guideline");
            return reply.find(" grid ") != std::string::npos;
        });
        return reply;
    }
    std::string File(const std::string& name) { return m_home.file(name); }
};

}  // namespace

// Two parts: first the pace while live view runs, then, with live view stopped, repeated dumps of
// one frame. Stopping is what makes the counts comparable between dumps.
TEST_F(LiveViewAidsTool, TheHistogramOfALiveFrameEqualsTheTestsOwnOverTheSameBytesDecodedByDjpeg)
{
    if (!HaveDjpeg())
        GTEST_SKIP() << "djpeg (libjpeg-turbo-progs) is not installed";
    WriteSettings();
    camsim::Simulator& camera = UsbCamera();
    // Set before the host starts, so that the frames it measures have the belts which the last
    // part of the test looks for.
    ASSERT_TRUE(camera.setProperty(kImageSize, kImageSizeWithBelts));
    ToolProcess tool(AppBundle());
    ASSERT_EQ(tool.line(), "ready");
    ASSERT_TRUE(waitUntil([&] { return camera.sessionOpen(); }));

    // At 15 frames a second the shown histogram is handed one frame a second at the most.
    EXPECT_EQ(tool.ask("histogram on"), "ok");
    EXPECT_EQ(tool.ask("histogram dump"), "error: no frame measured");
    // The camera's session opens before the host has finished taking it over.
    ASSERT_EQ(AskUntil(tool, "liveview on"), "ok");
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(ParseDump(AskUntil(tool, "histogram dump")));
    std::this_thread::sleep_for(std::chrono::milliseconds(2600));
    const std::optional<Dump> paced = ParseDump(tool.ask("histogram dump"));
    // Taken after the dump's reply, so the time covers the whole span from the clock's start to
    // the count and does not cut the allowance short.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string stats = tool.ask("frame-stats");
    ASSERT_EQ(tool.ask("liveview off"), "ok");
    ASSERT_TRUE(paced);
    unsigned long long fetched = 0, passed = 0;
    ASSERT_EQ(std::sscanf(stats.c_str(), "fetched %llu passed %llu", &fetched, &passed), 2) << stats;
    EXPECT_GE(passed, 2 * paced->measured) << stats;
    EXPECT_GE(paced->measured, 2u);
    // One frame may be measured at once and one more after each full second: in 2.7 s that is at
    // most 2 + 1 = 3.
    EXPECT_LE(paced->measured, static_cast<std::uint64_t>(seconds) + 1) << "measured in " << seconds << " s";

    // Live view stopped, the measured frame stays: every dump below is of the same frame.
    const std::string plain = File("plain.jpg");
    const std::optional<Dump> whole = ParseDump(tool.ask("histogram dump " + plain));
    ASSERT_TRUE(whole);
    EXPECT_NE(whole->frame, "none") << "the frame names its number";
    const std::optional<Pixmap> host = ReadPixmap(plain + ".ppm");
    const std::optional<Pixmap> djpeg = Djpeg(plain, File("plain-djpeg.ppm"));
    ASSERT_TRUE(host && djpeg);
    ASSERT_EQ(host->width, djpeg->width);
    ASSERT_EQ(host->height, djpeg->height);
    EXPECT_EQ(whole->width, 1024u);
    EXPECT_EQ(whole->height, 768u);

    // The image library's decoder is not libjpeg's: its inverse transform rounds otherwise, and it takes green from
    // the luminance and the clamped red and blue. The host's pixels keep within that of djpeg's.
    std::uint64_t differing = 0, worst = 0;
    // Counts the samples that differ at all and the largest difference. Both are bounded below, as
    // a few large errors or many small ones could each pass the other check.
    for (std::size_t i = 0; i < host->rgb.size(); ++i) {
        const int d = std::abs(int(host->rgb[i]) - int(djpeg->rgb[i]));
        differing += d != 0;
        worst = std::max<std::uint64_t>(worst, std::uint64_t(d));
    }
    EXPECT_LT(differing, host->rgb.size() / 20) << "samples differing from djpeg's";
    EXPECT_LE(worst, 32u);

    // The edges are inclusive: a frame of 1024 x 768 runs from 0 to 1023 and from 0 to 767.
    const Rect frame{0, 0, host->width - 1, host->height - 1};
    // The reference is computed from the very pixels the host wrote out, so decoder differences
    // play no part and the counts must be equal.
    ExpectEqual(*whole, Compute(*host, frame, kNoWhite, kNoBlack), "the whole frame over the host's pixels");
    // Against djpeg's own pixels, what the two decoders' differences allow.
    const Reference byDjpeg = Compute(*djpeg, frame, kNoWhite, kNoBlack);
    for (int h = 0; h < 5; ++h) {
        EXPECT_NEAR(whole->means[h], byDjpeg.means[h], 0.05) << h;
        EXPECT_NEAR(whole->deviations[h], byDjpeg.deviations[h], 0.05) << h;
        EXPECT_NEAR(double(whole->medians[h]), double(byDjpeg.medians[h]), 1.0) << h;
    }

    // The warnings, painted into the destination copy the dump writes out.
    ASSERT_EQ(tool.ask("warn on 250 5"), "ok");
    // A new name for each dump to a file, since the host refuses to write over an existing one.
    const std::string warned = File("warned.jpg");
    const std::optional<Dump> painted = ParseDump(tool.ask("histogram dump " + warned));
    ASSERT_TRUE(painted);
    EXPECT_EQ(painted->frame, whole->frame);
    const Reference withWarnings = Compute(*host, frame, 250, 5);
    ExpectEqual(*painted, withWarnings, "with the warnings");
    EXPECT_GT(withWarnings.white, 0u);
    EXPECT_GT(withWarnings.black, 0u);
    const std::optional<Pixmap> destination = ReadPixmap(warned + ".ppm");
    ASSERT_TRUE(destination);
    std::uint64_t wrong = 0;
    for (unsigned y = 0; y < host->height; ++y) {
        for (unsigned x = 0; x < host->width; ++x) {
            // The level comes from the picture dumped before the warnings: a painted pixel no
            // longer has its own luminance, as pure red would give 76 and not 250 or more.
            const unsigned l = host->luminance(x, y);
            const std::uint8_t* expected = host->at(x, y);
            const std::uint8_t red[3] = {255, 0, 0}, blue[3] = {0, 0, 255};
            if (l >= 250)
                expected = red;
            else if (l <= 5)
                expected = blue;
            wrong += std::memcmp(destination->at(x, y), expected, 3) != 0;
        }
    }
    EXPECT_EQ(wrong, 0u) << "pixels painted where they should not be, or not where they should";

    // The picture inside the black belts, found in djpeg's pixels.
    const Rect inside = PictureInsideBelts(*djpeg);
    EXPECT_GT(inside.left, 0u);
    EXPECT_GT(inside.top, 0u);
    EXPECT_LT(inside.right, host->width - 1);
    EXPECT_LT(inside.bottom, host->height - 1);
    const std::optional<Dump> area = ParseDump(tool.ask("histogram dump " + File("area.jpg") + " area"));
    ASSERT_TRUE(area);
    ExpectEqual(*area, Compute(*host, inside, 250, 5), "inside the belts");
    EXPECT_LT(area->bins[0][0], painted->bins[0][0]) << "the belts' black is left out";

    // The measurement inside the belts leaves the whole frame's result in place.
    const std::optional<Dump> again = ParseDump(tool.ask("histogram dump"));
    ASSERT_TRUE(again);
    ExpectEqual(*again, withWarnings, "the whole frame's result back");
    ASSERT_EQ(tool.ask("warn off"), "ok");
    const std::optional<Dump> unpainted = ParseDump(tool.ask("histogram dump"));
    ASSERT_TRUE(unpainted);
    // Both counts are unsigned, so their sum is zero only when each of them is.
    EXPECT_EQ(unpainted->white + unpainted->black, 0u);

    const std::pair<const char*, const char*> refused[] = {
        {"histogram dump a b", "error: histogram dump [FILE] [area]"},
        {"histogram maybe", "error: histogram on|off or histogram dump [FILE] [area]"},
        {"warn on 256 5", "error: warn thresholds from 0 to 255"},
        {"warn on 250", "error: warn on|off [WHITE BLACK]"},
    };
    for (const auto& [command, reply] : refused)
        EXPECT_EQ(tool.ask(command), reply) << command;
    EXPECT_EQ(tool.ask("histogram dump " + plain), "error: cannot create " + plain + ": File exists")
        << "a dump never writes over a file";
    EXPECT_EQ(tool.ask("quit"), "ok");
    EXPECT_EQ(tool.exitStatus(), 0);
}

// The first run sets everything and quits, the settings file is then read directly, and a second
// run must come up with the same state. The last accepted value of each setting in the first run
// is what the later checks expect.
TEST_F(LiveViewAidsTool, OverlaysGuideLinesAndTheCrossAreDrivenAndKeptFromOneRunToTheNext)
{
    WriteSettings();
    camsim::Simulator& camera = UsbCamera();
    // Pictures of the camera's own kinds, as a person would pick them.
    camsim::ImageSpec spec;
    spec.format = camsim::ImageFormat::Jpeg;
    const std::string jpeg = File("reference.jpg"), heif = File("reference.HEIC");
    for (const auto& [path, format] :
         {std::pair{jpeg, camsim::ImageFormat::Jpeg}, std::pair{heif, camsim::ImageFormat::Heif}}) {
        spec.format = format;
        const std::vector<std::uint8_t> bytes = camsim::makeImage(spec).bytes();
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before its size is taken below.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A file beyond the size bound (sparse: no disk is spent), one that is no picture, and none at all.
    const std::string huge = File("huge.jpg"), junk = File("junk.jpg"), junkHeif = File("junk.hif");
    const std::string cutHeif = File("cut.heif");
    std::ofstream{huge};
    // 128 MiB and one byte, 134217729 in all: just past the bound, so the refusal is for the size
    // and not for the missing content.
    ASSERT_EQ(truncate(huge.c_str(), (128ll << 20) + 1), 0);
    std::ofstream(junk) << "no picture";
    std::ofstream(junkHeif) << "no picture";
    // A HEIF file cut in its middle: its boxes name a JPEG item beyond the bytes left.
    struct stat heifStat {};
    ASSERT_EQ(stat(heif.c_str(), &heifStat), 0);
    {
        std::ifstream in(heif, std::ios::binary);
        std::string half(static_cast<std::size_t>(heifStat.st_size / 2), '\0');
        in.read(half.data(), static_cast<std::streamsize>(half.size()));
        std::ofstream(cutHeif, std::ios::binary) << half;
    }
    {
        // The block ends the first host before its settings are examined; they are saved as it
        // quits.
        ToolProcess tool(AppBundle());
        ASSERT_EQ(tool.line(), "ready");
        ASSERT_TRUE(waitUntil([&] { return camera.sessionOpen(); }));
        EXPECT_EQ(tool.ask("overlay"), "path none off alpha 50 scale 100 rotate 0 move 0 0 picture none");
        EXPECT_EQ(tool.ask("overlay " + jpeg),
                  "path " + jpeg + " on alpha 50 scale 100 rotate 0 move 0 0 picture 320 240");
        const std::string heifState = "path " + heif + " on alpha 50 scale 100 rotate 0 move 0 0 picture 320 240";
        EXPECT_EQ(tool.ask("overlay " + heif), heifState) << "the JPEG inside the HEIF file, through the bridge";
        const std::pair<std::string, std::string> refused[] = {
            {huge, "error: cannot read the file: " + huge},
            {junk, "error: no JPEG picture: " + junk},
            {File("missing.jpg"), "error: cannot read the file: " + File("missing.jpg")},
            {m_home.path(), "error: cannot read the file: " + m_home.path()},
            {File("missing.heif"), "error: no picture in the HEIF file: " + File("missing.heif")},
            {junkHeif, "error: no picture in the HEIF file: " + junkHeif},
            {cutHeif, "error: no picture in the HEIF file: " + cutHeif},
            {"/" + std::string(10239, 'x'), "error: the path is too long: /" + std::string(10239, 'x')},
        };
        // The state is asked for after every refusal, so a path that fails half-way and still
        // replaces or drops the HEIF picture is caught at that path.
        for (const auto& [path, reply] : refused) {
            // The message is cut to 80 characters because one of the paths is 10240 characters
            // long.
            EXPECT_EQ(tool.ask("overlay " + path), reply) << path.substr(0, 80);
            EXPECT_EQ(tool.ask("overlay"), heifState) << "the previous picture stays";
        }
        // A value out of range is answered with the one still in force: alpha 101 and -1 leave 50,
        // scale 24 and 401 leave 100. The order matters, as each setting's refusals are tried
        // before its accepted value.
        const std::pair<const char*, const char*> settings[] = {
            {"overlay alpha 101", "50"}, {"overlay alpha -1", "50"},      {"overlay alpha 30", "30"},
            {"overlay scale 24", "100"}, {"overlay scale 401", "100"},    {"overlay scale 250", "250"},
            {"overlay rotate 181", "0"}, {"overlay rotate -180", "-180"}, {"overlay move 3 -7", "3 -7"},
        };
        for (const auto& [command, reply] : settings)
            EXPECT_EQ(tool.ask(command), reply) << command;

        // Guide lines over the picture in a view of 800 x 600: the frame is 4:3 without belts here.
        EXPECT_EQ(tool.ask("guideline on red"), "on GUIDELINE_COLOR_RED");
        EXPECT_EQ(tool.ask("guideline on purple"), "error: no guideline colour purple");
        EXPECT_EQ(tool.ask("view-size 800 600"), "ok");
        // Thirds over the picture between the belts above and below it: 800 x 531.25 from y 34.375.
        EXPECT_EQ(tool.ask("guideline on GUIDELINE_COLOR_VIOLET").substr(0, 25), "on GUIDELINE_COLOR_VIOLET");
        EXPECT_EQ(AskUntilGrid(tool), kVioletGrid + " cross 0.5 0.5");
        // The point becomes a fraction of the picture, not of the view: 200 / 800 = 0.25 across
        // and (432.8125 - 34.375) / 531.25 = 0.75 down. The next two points each leave the picture
        // on one side, x 900 beyond 800 and y 20 above 34.375; the second still moves the vertical
        // line to 600 / 800.
        EXPECT_EQ(tool.ask("cross 200 432.8125"), "0.25 0.75");
        EXPECT_EQ(tool.ask("cross 900 432.8125"), "0.25 0.75") << "off the picture: the cross stays";
        EXPECT_EQ(tool.ask("cross 600 20"), "0.75 0.75") << "above the picture: the horizontal line stays";
        EXPECT_EQ(tool.ask("warn on"), "ok");
        EXPECT_EQ(tool.ask("quit"), "ok");
        EXPECT_EQ(tool.exitStatus(), 0);
    }
    // The settings file holds what the panels keep.
    const std::pair<std::string, host::plist::Value> saved[] = {
        {"m_OverlayImagePath", host::plist::Value(heif)},    {"m_OverlayAlphaVal", host::plist::Value(30)},
        {"m_OverlayScaleVal", host::plist::Value(250)},      {"m_OverlayRotateVal", host::plist::Value(-180)},
        {"m_OverlayMoveVerticalVal", host::plist::Value(3)}, {"m_OverlayMoveHorizontalVal", host::plist::Value(-7)},
        {"m_OverlayImageOn", host::plist::Value(true)},
    };
    // The first number of "overlay move 3 -7" is saved under the vertical name and the second
    // under the horizontal one.
    for (const auto& [name, value] : saved)
        EXPECT_EQ(SavedSetting("260", name), value) << name;
    EXPECT_FALSE(SavedSetting("260", "m_bOverlayModeOn")) << "the editing mode is not kept";
    EXPECT_EQ(SavedSetting("261", "m_CurrentGidelineColor"), host::plist::Value(16711935));
    EXPECT_EQ(SavedSetting("261", "m_GuidelineOn"), host::plist::Value(true));
    EXPECT_EQ(SavedSetting("263", "m_isWhiteBlackWarn"), host::plist::Value(true));

    ToolProcess tool(AppBundle());
    ASSERT_EQ(tool.line(), "ready");
    EXPECT_EQ(tool.ask("overlay"), "path " + heif + " on alpha 30 scale 250 rotate -180 move 3 -7 picture 320 240")
        << "loaded, and the host reads the picture the settings name";
    // A reset puts the alpha, scale, rotation and position back to their defaults but keeps the
    // picture and leaves the overlay on.
    EXPECT_EQ(tool.ask("overlay reset"), "path " + heif + " on alpha 50 scale 100 rotate 0 move 0 0 picture 320 240");
    EXPECT_EQ(tool.ask("view-size 800 600"), "ok");
    // 0.75 0.75 is where the first run's last cross command left the lines.
    EXPECT_EQ(AskUntilGrid(tool), kVioletGrid + " cross 0.75 0.75");
    EXPECT_EQ(tool.ask("quit"), "ok");
    EXPECT_EQ(tool.exitStatus(), 0);
}

// Each pair of ratios is put into the settings file before a new host starts, so the values come
// in through loading, past the checks of the cross command.
TEST_F(LiveViewAidsTool, StoredCrossRatiosThatAreNoFractionOfThePictureAreNotKept)
{
    WriteSettings();
    UsbCamera();
    // The settings hold a ratio as the raw bytes of a double, so a NaN can be stored as well as a
    // number.
    auto raw = [](double value) {
        host::plist::Data bytes(sizeof value);
        std::memcpy(bytes.data(), &value, sizeof value);
        return host::plist::Value(bytes);
    };
    // Each ratio is judged alone: the NaN turns into 0.5 while the 0.25 beside it stays, and 1.5
    // and -0.25 both turn into 0.5. The bounds 0 and 1 are themselves valid. The replies stand in
    // the same order as the pairs.
    const std::pair<double, double> stored[] = {{std::nan(""), 0.25}, {1.5, -0.25}, {0.0, 1.0}};
    const char* replies[] = {"cross 0.5 0.25", "cross 0.5 0.5", "cross 0 1"};
    for (std::size_t i = 0; i < std::size(stored); ++i) {
        host::plist::Dictionary view = {{"m_bShowCtrl", host::plist::Value(false)},
                                        {"m_GuidelineVStartPosRatio", raw(stored[i].first)},
                                        {"m_GuidelineHStartPosRatio", raw(stored[i].second)}};
        ASSERT_TRUE(host::plist::writeXmlFile(
            PanelSettings(), host::plist::Value(host::plist::Dictionary{{"280", host::plist::Value(view)}})));
        ToolProcess tool(AppBundle());
        ASSERT_EQ(tool.line(), "ready");
        EXPECT_EQ(tool.ask("view-size 800 600"), "ok");
        const std::string state = AskUntilGrid(tool);
        EXPECT_NE(state.find(replies[i]), std::string::npos) << state;
        // Ends the host by the end of its input instead of quit; that way out must give status 0
        // too.
        tool.closeInput();
        EXPECT_EQ(tool.exitStatus(), 0);
    }
}
