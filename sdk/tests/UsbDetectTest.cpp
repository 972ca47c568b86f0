// USB detection through libusb (the stand-in presents the simulated cameras as USB devices) and the udev rule
// that cmake --install lays: the rule gives the seat's user exactly the devices the SDK detects.
#include <fcntl.h>
#include <fnmatch.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "SessionFixture.h"
#include "camsim/UsbIds.h"
#include "camsim/VendorCodes.h"

// Compares two independent answers to the question which USB devices count as cameras: the one of
// the udev rules file and the one of the SDK. parseRules cuts the file into rules with readPart,
// and grantsSeatAccess plays these rules against the ids of a device. The fixture plugs in
// simulated cameras with the same ids, which must happen before the SDK starts and detects. The
// first test then demands the same answer for each camera, and the second checks the reader
// itself, since one that accepted too much would make the comparison worthless.
extern char** environ;

namespace {

// Taken from the source tree, so the result does not depend on rules installed on the machine.
const std::string kRulePath = std::string(OMBRIX_TEST_SOURCE_DIR) + "/transport/usb/udev/70-ombrix-cameras.rules";

// A rule of a udev rules file: its matches (KEY=="V", KEY!="V") and its assignments (KEY="V", KEY+="V", ...).
struct Part {
    // The key keeps its attribute in braces, as in ATTR{idVendor}, and the value is stored without
    // its quotes.
    std::string key, op, value;
};
using Rule = std::vector<Part>;

// One KEY{ATTR}OP"VALUE" of a rule from pos (blanks around it allowed), and the comma after it unless the line
// ends; false for anything else.
bool readPart(const std::string& line, std::size_t& pos, Part& part)
{
    auto blanks = [&] {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
    };
    // Returns the longest run of allowed characters from pos, which may be empty; the callers
    // check for that.
    auto take = [&](auto allowed) {
        const std::size_t from = pos;
        while (pos < line.size() && allowed(line[pos]))
            ++pos;
        return line.substr(from, pos - from);
    };
    blanks();
    part.key = take([](char ch) { return (ch >= 'A' && ch <= 'Z') || ch == '_'; });
    if (part.key.empty())
        return false;
    if (pos < line.size() && line[pos] == '{') {
        ++pos;
        const std::string attribute = take(
            [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; });
        // The bounds check has to stand before line[pos++], which reads the brace and steps over
        // it in one go.
        if (attribute.empty() || pos >= line.size() || line[pos++] != '}')
            return false;
        part.key += "{" + attribute + "}";
    }
    blanks();
    part.op.clear();
    // "=" has to come last: tried first, it would match the start of "==" and leave the second '='
    // where the opening quote is expected. At the end of the line pos equals the size, which
    // compare accepts and which matches no operator.
    for (const char* op : {"==", "!=", "+=", "-=", ":=", "="})
        if (line.compare(pos, std::strlen(op), op) == 0) {
            part.op = op;
            pos += part.op.size();
            break;
        }
    blanks();
    // A value without quotes, as in SUBSYSTEM==usb, is refused here.
    if (part.op.empty() || pos >= line.size() || line[pos++] != '"')
        return false;
    // The value runs to the next quote; a backslash has no special meaning to this reader.
    const std::size_t close = line.find('"', pos);
    if (close == std::string::npos)
        return false;
    part.value = line.substr(pos, close - pos);
    pos = close + 1;
    blanks();
    if (pos < line.size() && line[pos] != ',')
        return false;
    if (pos < line.size())
        ++pos;
    return true;
}

// The rules of a file as udev reads them; empty with a reason for anything it would refuse.
std::vector<Rule> parseRules(const std::string& text, std::string* error)
{
    // Any other key makes the whole file unreadable, so a key newly used in the rules file has to
    // be added here too.
    static const std::set<std::string> keys = {"ACTION", "SUBSYSTEM", "SUBSYSTEMS", "KERNEL", "ENV",
                                               "ATTR",   "ATTRS",     "TAG",        "MODE",   "GROUP"};
    std::vector<Rule> rules;
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        // Counted before blank and comment lines are skipped, so that the number in a message is
        // the line's place in the file.
        ++number;
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        Rule rule;
        // A successful readPart moves pos past at least a key, an operator and two quotes, so the
        // loop comes to an end.
        for (std::size_t pos = first; pos < line.size();) {
            Part part;
            if (!readPart(line, pos, part)) {
                *error = "line " + std::to_string(number) + ": cannot read \"" + line.substr(pos) + "\"";
                // One unreadable line also discards the rules before it, so that no test passes on
                // part of a file.
                return {};
            }
            // Only the part before the brace is looked up: ATTR{idVendor} counts as ATTR. Without
            // a brace, find gives npos and substr keeps the whole key.
            if (!keys.count(part.key.substr(0, part.key.find('{')))) {
                *error = "line " + std::to_string(number) + ": unknown key " + part.key;
                return {};
            }
            rule.push_back(part);
        }
        rules.push_back(rule);
    }
    return rules;
}

struct UsbDevice {
    std::uint16_t vendor, product;
};

// Whether udev would tag the USB device node of the device with uaccess: every match of a rule holds (values
// are globs, '|' between alternatives) and the rule adds the tag.
bool grantsSeatAccess(const std::vector<Rule>& rules, const UsbDevice& d)
{
    char vendor[8], product[8];
    // Four lower-case hex digits with leading zeros, the form in which sysfs shows the ids:
    // product 1 becomes "0001".
    std::snprintf(vendor, sizeof vendor, "%04x", d.vendor);
    std::snprintf(product, sizeof product, "%04x", d.product);
    // The properties of a device node being added. A key that is not listed here never matches, so
    // "==" on it fails and "!=" on it holds.
    const std::map<std::string, std::string> properties = {{"SUBSYSTEM", "usb"},
                                                           {"ACTION", "add"},
                                                           {"ENV{DEVTYPE}", "usb_device"},
                                                           {"ATTR{idVendor}", vendor},
                                                           {"ATTR{idProduct}", product}};
    for (const Rule& rule : rules) {
        // Starts as true, so a rule without any match applies to every device.
        bool holds = true;
        bool tags = false;
        for (const Part& p : rule) {
            if (p.op == "==" || p.op == "!=") {
                auto it = properties.find(p.key);
                bool any = false;
                std::istringstream alternatives(p.value);
                // For "f1c0|1234" the loop tries two globs, and a vendor of 0x1234 matches the
                // second. An empty value yields no alternative and thus no match.
                for (std::string a; std::getline(alternatives, a, '|');)
                    any = any || (it != properties.end() && fnmatch(a.c_str(), it->second.c_str(), 0) == 0);
                holds = holds && (p.op == "==" ? any : !any);
            } else if (p.key == "TAG" && (p.op == "+=" || p.op == "=") && p.value == "uaccess") {
                // Of the assignments only this tag counts; others, such as MODE, do not influence
                // the answer.
                tags = true;
            }
        }
        if (holds && tags)
            return true;
    }
    return false;
}

// udevadm's own check of the file, where this udevadm has one: true, false, or nullopt when it cannot be run.
std::optional<bool> udevadmVerifies(const std::string& path)
{
    // Gives the exit status, or nullopt if the program could not be started or did not exit
    // normally.
    auto run = [](std::vector<std::string> args) -> std::optional<int> {
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        // posix_spawnp expects a null pointer after the last argument. The other entries point
        // into args, which is this call's own copy and lives until the child has ended.
        argv.push_back(nullptr);
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        // Descriptors 1 and 2 of the child go to /dev/null, which keeps the help text and messages
        // out of the test's output.
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int spawned = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&quiet);
        int status = 0;
        // The order matters: pid is valid only after a successful spawn, and status only after
        // waitpid has returned this pid.
        if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return std::nullopt;
        return WEXITSTATUS(status);
    };
    // An empty optional also differs from 0, so a machine without udevadm and a udevadm without
    // the verify command both end here.
    if (run({"udevadm", "verify", "--help"}) != 0)
        return std::nullopt;
    // Here nullopt compares unequal to 0 as well, so a check that breaks off counts as a refusal.
    return run({"udevadm", "verify", "--no-style", path}) == 0;
}

}  // namespace

class UsbDetect : public SessionFixture {
protected:
    void Plug(const std::string& model, std::optional<std::uint16_t> vendor, std::optional<std::uint16_t> product)
    {
        camsim::Options o;
        o.model = model;
        // Serial adds the process tag by which TearDown finds the semaphores to remove.
        o.serial = Serial(model);
        o.usbVendorId = vendor;
        o.usbProductId = product;
        m_cameras.usb(o, camsim::testing::Cameras::Bus::LibusbStandin);
    }
};

TEST_F(UsbDetect, TheUdevRuleGrantsTheSeatExactlyTheCamerasTheSdkDetects)
{
    std::ifstream file(kRulePath);
    ASSERT_TRUE(file) << kRulePath;
    std::string error;
    const std::vector<Rule> rules = parseRules(std::string(std::istreambuf_iterator<char>(file), {}), &error);
    // An empty list means a refused file or one without rules. It has to stop the test, because
    // such a list would grant access to no device.
    ASSERT_FALSE(rules.empty()) << error;
    if (std::optional<bool> verified = udevadmVerifies(kRulePath)) {
        EXPECT_TRUE(*verified) << "udevadm verify refuses " << kRulePath;
    }

    struct Camera {
        const char* model;
        UsbDevice usb;
    };
    // Two listed cameras, one unlisted product under the same vendor id, and one listed product
    // under another. The last two show that the vendor id decides and not the product id.
    const Camera cameras[] = {
        {"Q-M3", {camsim::kKorvaluxVendorId, camsim::usbProductId("Q-M3")}},
        {"VLM 90", {camsim::kKorvaluxVendorId, camsim::usbProductId("VLM 90")}},
        {"Q-X9", {camsim::kKorvaluxVendorId, 0x7777}},     // a product no table lists
        {"Q-M4", {0x1234, camsim::usbProductId("Q-M4")}},  // another maker's device
    };
    for (const Camera& c : cameras)
        Plug(c.model, c.usb.vendor, c.usb.product);
    StartSdk();
    long count = 0;
    // StartSdk keeps its count to itself, so the detection is repeated to learn how many entries
    // to read.
    ASSERT_EQ(RSDK_Detect(RSDK_INTERFACE_USB, nullptr, nullptr, &count), 0);
    std::set<std::string> detected;
    for (long i = 0; i < count; ++i) {
        char serial[256] = {}, model[256] = {};
        ASSERT_EQ(RSDK_GetSerialNo(i, serial, model), 0);
        // The model can stand for the device because each model is plugged in only once.
        detected.insert(model);
    }
    for (const Camera& c : cameras) {
        SCOPED_TRACE(c.model);
        EXPECT_EQ(grantsSeatAccess(rules, c.usb), detected.count(c.model) == 1);
    }
    // Agreement alone would also hold if the rule and the SDK both refused every device, so the
    // expected set is spelled out.
    EXPECT_EQ(detected, (std::set<std::string>{"Q-M3", "VLM 90", "Q-X9"}));
}

TEST(UdevRuleReader, RefusesWhatUdevWouldNotRead)
{
    std::string error;
    // Every part here is well formed, so it is the table of known keys that refuses the line.
    EXPECT_TRUE(parseRules("SUBSYSTEM==\"usb\", BOGUS==\"1\", TAG+=\"uaccess\"\n", &error).empty());
    EXPECT_TRUE(parseRules("SUBSYSTEM==usb, TAG+=\"uaccess\"\n", &error).empty());
    // The comment and the blank line give no rule, hence the expected count of 1.
    const auto rules = parseRules("# comment\n\nSUBSYSTEM==\"usb\", ATTR{idVendor}==\"f1c0|1234\", TAG+=\"uaccess\"\n",
                                  &error);
    ASSERT_EQ(rules.size(), 1u) << error;
    EXPECT_TRUE(grantsSeatAccess(rules, {0x1234, 1}));
    // 0x1235 becomes "1235", which neither alternative matches; the product is not looked at,
    // since the rule does not name it.
    EXPECT_FALSE(grantsSeatAccess(rules, {0x1235, 1}));
}
