/*
 * Checks the two text parsers of the simulator: parseCommand for one line of input and
 * parseArguments for the options at start. Both return an optional and fill an error text when
 * they refuse. For each parser a table first settles what is accepted, and then single results are
 * opened to see that the values landed in the right fields. No camera or process is started, so a
 * failure here points at the parsing itself.
 */
#include "camsim/Commands.h"

#include <gtest/gtest.h>

namespace camsim {
namespace {

using K = Command::Kind;

// One input line with the expected verdict. The kind is compared just for accepted lines, so in
// refused rows its K::None is a filler.
struct LineCase {
    const char* line;
    bool valid;
    K kind;
};

TEST(CommandParser, RecognisesEachCommandAndRefusesMalformedOnes)
{
    // Several rows sit at the edge of a range. 53788 is 0xD21C and fits 16 bits, while 0x10000 is
    // 65536 and does not; 70000 and 0x15005 fail the same way, and an origin byte of 256 is one
    // past the largest byte. A blank line is valid and gives K::None, so callers must tell
    // "nothing to do" from a refusal by the optional and not by the kind.
    const LineCase cases[] = {
        {"", true, K::None},
        {"   ", true, K::None},
        {"shoot", true, K::Shoot},
        {"  shoot raw+heif  ", true, K::Shoot},
        {"shoot tiff", false, K::None},
        {"shoot raw jpeg", false, K::None},
        {"unplug", true, K::Unplug},
        {"plug", true, K::Plug},
        {"plug now", false, K::None},
        {"quit", true, K::Quit},
        {"get 0xD21C", true, K::Get},
        {"get 53788", true, K::Get},
        {"get 0x10000", false, K::None},
        {"get", false, K::None},
        {"get xyz", false, K::None},
        {"set 0x5010 -33", true, K::Set},
        {"set 0xD20B", true, K::Set},
        {"set", false, K::None},
        {"fail 0x1009 0x2002", true, K::Fail},
        {"fail 0x1009 0x2002 3", true, K::Fail},
        {"fail 0x1009", false, K::None},
        {"fail 0x1009 0x2002 -1", false, K::None},
        {"fail 0x1009 0x2002 3 4", false, K::None},
        {"drop-after 1000", true, K::DropAfter},
        {"drop-after -5", false, K::None},
        {"drop-after", false, K::None},
        {"short-data 0", true, K::ShortData},
        {"short-data", false, K::None},
        {"stall 0x1008 500", true, K::Stall},
        {"stall 0x1008", false, K::None},
        {"stall 0x1008 -5", false, K::None},
        {"usb-stall 4096", true, K::UsbStall},
        {"usb-stall", false, K::None},
        {"usb-stall 4096 100", false, K::None},
        {"usb-timeout 4096", true, K::UsbTimeout},
        {"usb-timeout 4096 750", true, K::UsbTimeout},
        {"usb-timeout 4096 soon", false, K::None},
        {"usb-timeout", false, K::None},
        {"shoot-every 0", true, K::ShootEvery},
        {"shoot-every 2.5", true, K::ShootEvery},
        {"shoot-every -1", false, K::None},
        {"shoot-every 2s", false, K::None},
        {"shoot-every", false, K::None},
        {"live-view", true, K::LiveView},
        {"live-view 2", false, K::None},
        {"af-result no-move", true, K::AfResult},
        {"af-result maybe", false, K::None},
        {"af-result", false, K::None},
        {"wb-result 0x10", true, K::WbResult},
        {"wb-result 70000", false, K::None},
        {"firmware-result fail", true, K::FirmwareResult},
        {"firmware-result later", false, K::None},
        {"buffer-frames 3", true, K::BufferFrames},
        {"buffer-frames", false, K::None},
        {"maker-note off", true, K::MakerNote},
        {"maker-note maybe", false, K::None},
        {"object-extension RQX", true, K::ObjectExtension},
        {"object-extension off", true, K::ObjectExtension},
        {"object-extension ../x", false, K::None},
        {"object-extension", false, K::None},
        {"origin-byte 0x01", true, K::OriginByte},
        {"origin-byte 256", false, K::None},
        {"image-bytes 3000000000", true, K::ImageBytes},
        {"image-bytes 5000000000", false, K::None},
        {"history", true, K::History},
        {"history clear", true, K::HistoryClear},
        {"history all", false, K::None},
        {"fail-write 0x5005 0x2019", true, K::FailWrite},
        {"fail-write 0x5005 0x2019 0", true, K::FailWrite},
        {"fail-write 0x5005", false, K::None},
        {"fail-write 0x15005 0x2019", false, K::None},
        {"fail-read 0xD21C 0x2002 3", true, K::FailRead},
        {"fail-read 0xD21C 0x2002 x", false, K::None},
        {"format", false, K::None},
    };
    for (const auto& c : cases) {
        std::string error;
        auto cmd = parseCommand(c.line, &error);
        // The error text is added to the message, so a row refused against expectation shows the
        // parser's reason.
        EXPECT_EQ(cmd.has_value(), c.valid) << '"' << c.line << "\" " << error;
        if (cmd) {
            EXPECT_EQ(cmd->kind, c.kind) << c.line;
        }
        if (!cmd) {
            // A refusal must always carry a reason, because this text is all a caller has to
            // report.
            EXPECT_FALSE(error.empty()) << c.line;
        }
    }
}

TEST(CommandParser, CarriesArguments)
{
    std::string error;
    auto shoot = parseCommand("shoot raw+jpeg", &error);
    ASSERT_TRUE(shoot && shoot->imageKind);
    EXPECT_EQ(*shoot->imageKind, ImageKind::RawJpeg);
    // Without a kind the field stays unset instead of taking a default, so whoever runs the
    // command can tell "not given" from a chosen kind.
    EXPECT_FALSE(parseCommand("shoot", &error)->imageKind);

    // The blanks before the number, before the text and after the text are dropped; the two inside
    // "my  camera" survive.
    auto set = parseCommand("set  0xD20B  my  camera ", &error);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->property, 0xD20B);
    EXPECT_EQ(set->value, "my  camera");  // blanks inside a text are kept
    // A missing value is an empty text and not an error, so a text property can be cleared.
    EXPECT_EQ(parseCommand("set 0xD20B", &error)->value, "");

    // Numbers may be decimal or hexadecimal in the same line: 4105 is 4096 + 9, or 0x1009.
    auto fail = parseCommand("fail 4105 0x200F 6", &error);
    ASSERT_TRUE(fail);
    EXPECT_EQ(fail->operation, 0x1009);
    EXPECT_EQ(fail->response, 0x200F);
    EXPECT_EQ(fail->count, 6);
    // Without a count the refusal applies once.
    EXPECT_EQ(parseCommand("fail 0x1009 0x2002", &error)->count, 1);
    EXPECT_EQ(parseCommand("drop-after 0x100", &error)->bytes, 256u);
    EXPECT_EQ(parseCommand("short-data 4096", &error)->bytes, 4096u);
    auto pause = parseCommand("usb-timeout 0x1000 750", &error);
    ASSERT_TRUE(pause);
    EXPECT_EQ(pause->bytes, 4096u);
    EXPECT_EQ(pause->milliseconds, 750u);
    // Zero milliseconds stands for "no duration given"; the parser does not refuse the line.
    EXPECT_EQ(parseCommand("usb-timeout 10", &error)->milliseconds, 0u);
    EXPECT_DOUBLE_EQ(parseCommand("shoot-every 0.25", &error)->seconds, 0.25);
    EXPECT_EQ(parseCommand("af-result failure", &error)->afOutcome, AfOutcome::Failure);
    EXPECT_EQ(parseCommand("af-result no-move", &error)->afOutcome, AfOutcome::LensDidNotMove);
    EXPECT_TRUE(parseCommand("firmware-result fail", &error)->fails);
    EXPECT_FALSE(parseCommand("firmware-result done", &error)->fails);
    EXPECT_EQ(parseCommand("buffer-frames 12", &error)->number, 12);
    EXPECT_TRUE(parseCommand("maker-note on", &error)->enabled);
    EXPECT_FALSE(parseCommand("maker-note off", &error)->enabled);
    EXPECT_EQ(parseCommand("object-extension TIF", &error)->value, "TIF");
    // The word "off" is turned into an empty value, so it cannot be carried as an extension of
    // that name.
    EXPECT_EQ(parseCommand("object-extension off", &error)->value, "");
    EXPECT_EQ(parseCommand("origin-byte 1", &error)->number, 1);
    // 3000000000 is above the signed 32-bit limit of 2147483647 but below 4294967296, so the field
    // must be unsigned or wider. The table above refuses 5000000000, which is past 32 bits.
    EXPECT_EQ(parseCommand("image-bytes 3000000000", &error)->bytes, 3000000000u);
    // This line is a fail-read: it fills the same property, response and count fields as
    // fail-write, whose default count is checked below.
    auto failWrite = parseCommand("fail-read 0x5005 0x2019 4", &error);
    ASSERT_TRUE(failWrite);
    EXPECT_EQ(failWrite->property, 0x5005);
    EXPECT_EQ(failWrite->response, 0x2019);
    EXPECT_EQ(failWrite->count, 4);
    EXPECT_EQ(parseCommand("fail-write 0x5005 0x2019", &error)->count, 1);
}

// One argument list and a piece of the message expected for it. The piece is searched for inside
// the error, so the wording around it may change without breaking the row.
struct ArgCase {
    std::vector<std::string> args;
    const char* error;  // nullptr: valid
};

TEST(CommandLine, ParsesTheFixedOptions)
{
    // The rows without --ptpip or --usb show that at least one listener is required. Model names
    // are compared with case, so "q-m1" is unknown. An interval of 0 is refused here, although the
    // shoot-every command takes 0 to stop the timer.
    const ArgCase cases[] = {
        {{"--usb", "/tmp/a.sock"}, nullptr},
        {{"--ptpip", "127.0.0.2", "--usb", "/tmp/a", "--model", "VLM90 II", "--serial", "S1", "--kind", "raw+heif",
          "--image-bytes", "209715200", "--shoot-every", "0.5"},
         nullptr},
        {{}, "give --ptpip"},
        {{"--model", "Q-M4"}, "give --ptpip"},
        {{"--usb", "/tmp/a", "--model", "nope"}, "unknown model: nope (the models: Q-M1, Q-M2, "},
        {{"--usb", "/tmp/a", "--model", "q-m1"}, "unknown model"},
        {{"--usb"}, "missing value"},
        {{"--usb", "/tmp/a", "extra"}, "unexpected argument"},
        {{"--usb", "/tmp/a", "--kind", "png"}, "unknown kind"},
        {{"--usb", "/tmp/a", "--image-bytes", "-1"}, "bad --image-bytes"},
        {{"--usb", "/tmp/a", "--image-bytes", "5000000000"}, "bad --image-bytes"},
        {{"--usb", "/tmp/a", "--shoot-every", "0"}, "bad --shoot-every"},
        {{"--usb", "/tmp/a", "--shoot-every", "2s"}, "bad --shoot-every"},
        {{"--usb", "/tmp/a", "--verbose", "1"}, "unknown option"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto o = parseArguments(c.args, &error);
        EXPECT_EQ(o.has_value(), c.error == nullptr) << error;
        if (c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    std::string error;
    // Row 1 is taken by its position because it sets every option checked below; a row inserted
    // before it would break these checks.
    auto o = parseArguments(cases[1].args, &error);
    ASSERT_TRUE(o);
    EXPECT_EQ(*o->ptpipAddress, "127.0.0.2");
    EXPECT_EQ(*o->usbSocket, "/tmp/a");
    EXPECT_EQ(o->model, "VLM90 II");
    EXPECT_EQ(o->serial, "S1");
    EXPECT_EQ(o->kind, ImageKind::RawHeif);
    // 209715200 is 200 × 1024 × 1024, so the option counts plain bytes.
    EXPECT_EQ(o->imageBytes, 209715200u);
    EXPECT_DOUBLE_EQ(o->shootEverySeconds, 0.5);
}

}  // namespace
}  // namespace camsim
