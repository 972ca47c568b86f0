/*
 * Turns text into plain data: one input line becomes a Command, and the program's arguments become
 * Options. A line is trimmed, split at blanks and looked up in a table of verbs, which checks the
 * number of arguments before it calls the verb's parser; a verb the table lacks is offered to the
 * picture commands and then to the shutter's. The parsers here share one convention: they fill the
 * command and return true, or write a message to *error and return false, upon which the
 * half-filled command is dropped. Nothing here acts on the camera.
 */
#include "camsim/Commands.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "PictureCommands.h"
#include "ShutterCommands.h"
#include "camsim/UsbIds.h"

namespace camsim {
namespace {

// Shared by the live-view-fps command and the --live-view-fps option, so both accept the same
// range; the limit itself is still accepted.
constexpr double kMaxLiveViewFps = 120;
constexpr std::uint64_t kMaxLiveViewBytes = 16ull * 1024 * 1024;  // a frame is held in memory whole

// Reads an unsigned number from 0 to max, max included. Base 0 lets the prefix choose the base:
// "0x10" is 16, "10" is 10 and "010" is octal 8, while "08" is refused because the 8 is left over.
std::optional<std::uint64_t> parseNumber(const std::string& text, std::uint64_t max)
{
    // strtoull takes a sign and wraps a negative number round, so "-1" would come back as the
    // largest 64-bit value instead of failing.
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return std::nullopt;
    // strtoull sets errno on overflow but does not clear it on success; an ERANGE left by an
    // earlier call would make a good number look too large.
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    // The end check refuses trailing characters ("12x") and text without a number, where end stays
    // at the start.
    if (errno == ERANGE || !end || *end != '\0' || v > max)
        return std::nullopt;
    return v;
}

// A period in seconds: finite and positive, or 0 where allowZero.
std::optional<double> parseSeconds(const std::string& text, bool allowZero)
{
    char* end = nullptr;
    const double s = std::strtod(text.c_str(), &end);
    // strtod reads "inf" and "nan" as numbers and turns "1e999" into infinity; isfinite keeps
    // these out. Empty text needs its own test, since nothing is converted and end already points
    // at the terminator, which would pass as 0.
    if (text.empty() || !end || *end != '\0' || !std::isfinite(s) || s < 0 || (s == 0 && !allowZero))
        return std::nullopt;
    return s;
}

// Strips blanks and line ends from both ends, including the carriage return of a CRLF line. Blanks
// inside stay as they are, which parseSet needs for its values. A line of blanks gives an empty
// string.
std::string trim(const std::string& s)
{
    const char* ws = " \t\r\n";
    auto b = s.find_first_not_of(ws);
    if (b == std::string::npos)
        return {};
    // The second search cannot fail, because the first found a character to keep. For "  ab " b is
    // 2 and the last kept position is 3, so 2 characters are taken.
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// Reads a code from 0 to 0xFFFF for the callers that store 16-bit values. what is the word the
// message uses for the argument; on failure *out is left as it was.
bool code16(const std::string& text, const char* what, std::uint16_t* out, std::string* error)
{
    auto v = parseNumber(text, 0xFFFF);
    if (!v) {
        *error = std::string("bad ") + what + ": " + text;
        return false;
    }
    *out = static_cast<std::uint16_t>(*v);
    return true;
}

// The COUNT of an injection: 0 (clears it) to a million.
bool parseCount(const std::string& text, Command* c, std::string* error)
{
    auto n = parseNumber(text, 1000000);
    if (!n) {
        *error = "bad count: " + text;
        return false;
    }
    // The limit of a million fits an int, so the cast loses nothing.
    c->count = static_cast<int>(*n);
    return true;
}

// PROP or PROP[INDEX].
bool propertyRef(const std::string& text, Command* c, std::string* error)
{
    const auto open = text.find('[');
    // Without a bracket the whole text is the code, and c->index keeps the value the command
    // started with.
    if (open == std::string::npos)
        return code16(text, "property", &c->property, error);
    if (text.back() != ']') {
        *error = "bad property: " + text;
        return false;
    }
    // The length leaves out both brackets: in "0xD184[12]" the bracket is at 6 and the size is 10,
    // so 2 characters are taken from position 7, "12". Empty brackets give an empty text, which
    // parseNumber refuses.
    auto index = parseNumber(text.substr(open + 1, text.size() - open - 2), 0xFFFFFFFF);
    if (!index) {
        *error = "bad index: " + text;
        return false;
    }
    c->index = static_cast<std::uint32_t>(*index);
    return code16(text.substr(0, open), "property", &c->property, error);
}

}  // namespace

// Looks for an exact match in lower case. An unknown text also returns Jpeg, so a caller that must
// tell the two apart has to pass ok and test it; ok may be null.
ImageKind parseImageKind(const std::string& text, bool* ok)
{
    static const std::pair<const char*, ImageKind> kinds[] = {{"jpeg", ImageKind::Jpeg},
                                                              {"raw", ImageKind::Raw},
                                                              {"heif", ImageKind::Heif},
                                                              {"raw+jpeg", ImageKind::RawJpeg},
                                                              {"raw+heif", ImageKind::RawHeif}};
    for (auto& [name, kind] : kinds)
        if (text == name) {
            if (ok)
                *ok = true;
            return kind;
        }
    if (ok)
        *ok = false;
    return ImageKind::Jpeg;
}

namespace {

// One input line split into its verb and arguments; line is the whole line, trimmed.
struct Words {
    // These are references to parseCommand's own variables, valid while the parser runs; what a
    // command is to keep must be copied into it.
    const std::string& verb;
    const std::vector<std::string>& args;
    const std::string& line;
};

bool parseShoot(const Words& w, Command& c, std::string* error)
{
    c.kind = Command::Kind::Shoot;
    // Without a kind, c.imageKind keeps the value the command started with.
    if (w.args.empty())
        return true;
    bool ok = false;
    c.imageKind = parseImageKind(w.args[0], &ok);
    if (!ok)
        *error = "unknown kind: " + w.args[0];
    return ok;
}

// Serves the verbs that consist of their name alone, so that each needs just a row in the table.
// The arguments can be ignored because those rows allow none.
template <Command::Kind kind>
bool parsePlain(const Words&, Command& c, std::string*)
{
    c.kind = kind;
    return true;
}

bool parseAfResult(const Words& w, Command& c, std::string* error)
{
    // Reading args[0] without a test relies on the verb's row in kVerbs demanding at least one
    // argument; the other parsers that index args directly rely on their rows in the same way.
    const std::string& v = w.args[0];
    c.kind = Command::Kind::AfResult;
    if (v == "success")
        c.afOutcome = AfOutcome::Success;
    else if (v == "failure")
        c.afOutcome = AfOutcome::Failure;
    else if (v == "no-move")
        c.afOutcome = AfOutcome::LensDidNotMove;
    else {
        *error = "bad af-result: " + v;
        return false;
    }
    return true;
}

bool parseFirmwareResult(const Words& w, Command& c, std::string* error)
{
    const std::string& v = w.args[0];
    if (v != "done" && v != "fail") {
        *error = "bad firmware-result: " + v;
        return false;
    }
    c.kind = Command::Kind::FirmwareResult;
    // The test above leaves two possible words, so anything but "fail" here is "done".
    c.fails = v == "fail";
    return true;
}

template <Command::Kind kind>
bool parseNumberArgument(const Words& w, Command& c, std::string* error)
{
    c.kind = kind;
    // Both verbs store their number in the same field; kind decides just the word used in the
    // message.
    return code16(w.args[0], kind == Command::Kind::WbResult ? "status" : "frame count", &c.number, error);
}

bool parseGet(const Words& w, Command& c, std::string* error)
{
    c.kind = Command::Kind::Get;
    return propertyRef(w.args[0], &c, error);
}

bool parseSet(const Words& w, Command& c, std::string* error)
{
    if (!propertyRef(w.args[0], &c, error))
        return false;
    // The value is the rest of the line as written, so that texts may hold blanks (or be empty).
    std::size_t at = w.line.find_first_not_of(" \t", w.verb.size());  // the property token
    // For "set 0x5011  a b" the search from the verb's end finds the property at 4; this one finds
    // the blank after it at 10, and the next finds the value at 12, giving "a b".
    at = w.line.find_first_of(" \t", at);
    // Without a value there is no blank after the property, and the position becomes the line's
    // length: substr then gives an empty text, where npos would make it throw. As the line is
    // trimmed, a blank found here has a value behind it.
    at = at == std::string::npos ? w.line.size() : w.line.find_first_not_of(" \t", at);
    c.value = w.line.substr(at);
    c.kind = Command::Kind::Set;
    return true;
}

bool parseFail(const Words& w, Command& c, std::string* error)
{
    c.kind = Command::Kind::Fail;
    // The chain stops at the first bad argument, so the message names that one. Without a third
    // argument c.count keeps its starting value.
    return code16(w.args[0], "operation", &c.operation, error) && code16(w.args[1], "response", &c.response, error) &&
           (w.args.size() < 3 || parseCount(w.args[2], &c, error));
}

template <Command::Kind kind>
bool parsePropertyFault(const Words& w, Command& c, std::string* error)
{
    c.kind = kind;
    // The property is read by code16 and not by propertyRef, so the form with an index, such as
    // 0xD184[1], is refused here.
    return code16(w.args[0], "property", &c.property, error) && code16(w.args[1], "response", &c.response, error) &&
           (w.args.size() < 3 || parseCount(w.args[2], &c, error));
}

// One verb gives two kinds of command: alone it asks for the history, with "clear" it forgets it.
// Another word is an error.
bool parseHistory(const Words& w, Command& c, std::string* error)
{
    if (!w.args.empty() && w.args[0] != "clear") {
        *error = "bad history: " + w.args[0];
        return false;
    }
    c.kind = w.args.empty() ? Command::Kind::History : Command::Kind::HistoryClear;
    return true;
}

bool parseStall(const Words& w, Command& c, std::string* error)
{
    if (!code16(w.args[0], "operation", &c.operation, error))
        return false;
    // At most ten minutes.
    auto ms = parseNumber(w.args[1], 600000);
    if (!ms) {
        *error = "bad milliseconds: " + w.args[1];
        return false;
    }
    // The delay travels in bytes, not in milliseconds as for parseUsbFault; code that carries out
    // a Stall has to read it from there.
    c.bytes = *ms;
    c.kind = Command::Kind::Stall;
    return true;
}

template <Command::Kind kind>
bool parseUsbFault(const Words& w, Command& c, std::string* error)
{
    // The byte count may use up to 48 bits.
    auto n = parseNumber(w.args[0], 0xFFFFFFFFFFFFull);
    // A missing pause counts as 0. Just the usb-timeout row lets a second argument through, so
    // usb-stall ends up with 0 milliseconds.
    auto ms = w.args.size() > 1 ? parseNumber(w.args[1], 600000) : std::optional<std::uint64_t>(0);
    // When both are bad the byte count is the one reported. Naming args[1] is sound because a
    // pause that was left out cannot fail.
    if (!n || !ms) {
        *error = std::string("bad ") + (n ? "milliseconds: " + w.args[1] : "byte count: " + w.args[0]);
        return false;
    }
    c.bytes = *n;
    c.milliseconds = static_cast<std::uint32_t>(*ms);
    c.kind = kind;
    return true;
}

template <Command::Kind kind>
bool parseByteCount(const Words& w, Command& c, std::string* error)
{
    auto n = parseNumber(w.args[0], 0xFFFFFFFFFFFFull);
    if (!n) {
        *error = "bad byte count: " + w.args[0];
        return false;
    }
    c.bytes = *n;
    c.kind = kind;
    return true;
}

bool parseShootEvery(const Words& w, Command& c, std::string* error)
{
    // 0 is allowed because it stops the series; the --shoot-every option refuses it.
    auto s = parseSeconds(w.args[0], true);
    if (!s) {
        *error = "bad period: " + w.args[0];
        return false;
    }
    c.seconds = *s;
    c.kind = Command::Kind::ShootEvery;
    return true;
}

bool parseLiveViewFps(const Words& w, Command& c, std::string* error)
{
    // A frame rate has the same form as a period, finite and not negative, so parseSeconds serves
    // for it and fractions such as 0.5 pass. The field named seconds then holds frames per second.
    auto fps = parseSeconds(w.args[0], true);
    if (!fps || *fps > kMaxLiveViewFps) {
        *error = "bad frame rate: " + w.args[0];
        return false;
    }
    c.seconds = *fps;
    c.kind = Command::Kind::LiveViewFps;
    return true;
}

bool parseLiveViewBytes(const Words& w, Command& c, std::string* error)
{
    auto n = parseNumber(w.args[0], kMaxLiveViewBytes);
    if (!n) {
        *error = "bad byte count: " + w.args[0];
        return false;
    }
    c.bytes = *n;
    c.kind = Command::Kind::LiveViewBytes;
    return true;
}

// The verbs with the number of arguments each takes; the picture commands (PictureCommands.h) and the shutter's
// (ShutterCommands.h) follow.
struct Verb {
    const char* name;
    // Both bounds are inclusive and are checked before parse is called. min has to cover each
    // argument that the parser reads without testing the size.
    std::size_t min, max;
    bool (*parse)(const Words& words, Command& c, std::string* error);
};

// The largest size_t, so that the check against max cannot fail.
constexpr std::size_t kRestOfLine = ~std::size_t{0};

constexpr Verb kVerbs[] = {
    {"shoot", 0, 1, parseShoot},
    {"unplug", 0, 0, parsePlain<Command::Kind::Unplug>},
    {"plug", 0, 0, parsePlain<Command::Kind::Plug>},
    {"quit", 0, 0, parsePlain<Command::Kind::Quit>},
    {"live-view", 0, 0, parsePlain<Command::Kind::LiveView>},
    {"af-result", 1, 1, parseAfResult},
    {"firmware-result", 1, 1, parseFirmwareResult},
    {"wb-result", 1, 1, parseNumberArgument<Command::Kind::WbResult>},
    {"buffer-frames", 1, 1, parseNumberArgument<Command::Kind::BufferFrames>},
    {"get", 1, 1, parseGet},
    {"set", 1, kRestOfLine, parseSet},
    {"fail", 2, 3, parseFail},
    {"fail-write", 2, 3, parsePropertyFault<Command::Kind::FailWrite>},
    {"fail-read", 2, 3, parsePropertyFault<Command::Kind::FailRead>},
    {"history", 0, 1, parseHistory},
    {"stall", 2, 2, parseStall},
    {"usb-stall", 1, 1, parseUsbFault<Command::Kind::UsbStall>},
    {"usb-timeout", 1, 2, parseUsbFault<Command::Kind::UsbTimeout>},
    {"drop-after", 1, 1, parseByteCount<Command::Kind::DropAfter>},
    {"short-data", 1, 1, parseByteCount<Command::Kind::ShortData>},
    {"shoot-every", 1, 1, parseShootEvery},
    {"live-view-fps", 1, 1, parseLiveViewFps},
    {"live-view-bytes", 1, 1, parseLiveViewBytes},
    {"live-view-stats", 0, 0, parsePlain<Command::Kind::LiveViewStats>},
};

}  // namespace

// An empty optional means failure, with a message for the caller. A blank line is no failure: it
// gives a Command in its starting state.
std::optional<Command> parseCommand(const std::string& rawLine, std::string* error)
{
    const std::string line = trim(rawLine);
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    std::vector<std::string> args;
    for (std::string a; in >> a;)
        args.push_back(a);
    Command c;
    if (verb.empty())
        return c;
    for (const Verb& v : kVerbs) {
        if (verb != v.name)
            continue;
        // Checked before the parser runs, since the parsers index args on the strength of it.
        if (args.size() < v.min || args.size() > v.max) {
            *error = "wrong number of arguments for " + verb;
            return std::nullopt;
        }
        if (!v.parse(Words{verb, args, line}, c, error))
            return std::nullopt;
        return c;
    }
    // These parsers have three answers: not my verb, malformed, or done. Just the first passes the
    // line on, so a malformed picture command keeps its own message and is not offered to the
    // shutter's parser. They come after the table, whose verbs therefore win over equal names.
    PictureCommandParse parsed = parsePictureCommand(verb, args, c, error);
    if (parsed == PictureCommandParse::NotOne)
        parsed = parseShutterCommand(verb, args, c, error);
    if (parsed == PictureCommandParse::NotOne) {
        *error = "unknown command: " + verb;
        return std::nullopt;
    }
    if (parsed == PictureCommandParse::Malformed)
        return std::nullopt;
    return c;
}

std::string modelList()
{
    std::string list;
    // The separator goes before each name but the first, so two models give "A, B" and none gives
    // an empty text.
    for (const std::string& model : modelNames())
        list += (list.empty() ? "" : ", ") + model;
    return list;
}

// Reads the arguments as pairs of option and value. When an option is repeated the later value
// replaces the earlier one. --help has no value and is not known here, so asksForHelp has to be
// consulted first.
std::optional<Options> parseArguments(const std::vector<std::string>& args, std::string* error)
{
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // The last argument has no partner. This comes before the name is looked at, so an unknown
        // option in last place is reported as missing its value.
        if (i + 1 >= args.size()) {
            *error = flag.rfind("--", 0) == 0 ? "missing value for " + flag : "unexpected argument: " + flag;
            return std::nullopt;
        }
        // Steps past the value as well, so the loop's own increment lands on the next option.
        const std::string& value = args[++i];
        if (flag == "--model") {
            // Kept in a variable so that both ends of the search belong to the same list.
            const std::vector<std::string> models = modelNames();
            if (std::find(models.begin(), models.end(), value) == models.end()) {
                *error = "unknown model: " + value + " (the models: " + modelList() + ")";
                return std::nullopt;
            }
            o.model = value;
        } else if (flag == "--serial") {
            o.serial = value;
        } else if (flag == "--ptpip") {
            o.ptpipAddress = value;
        } else if (flag == "--usb") {
            o.usbSocket = value;
        } else if (flag == "--kind") {
            bool ok = false;
            o.kind = parseImageKind(value, &ok);
            if (!ok) {
                *error = "unknown kind: " + value;
                return std::nullopt;
            }
        } else if (flag == "--image-bytes") {
            auto n = parseNumber(value, 0xFFFFFFFFull);
            if (!n) {
                *error = "bad --image-bytes: " + value;
                return std::nullopt;
            }
            o.imageBytes = *n;
        } else if (flag == "--shoot-every") {
            // 0 is refused here, unlike in the shoot-every command: at the start there is no
            // series to stop, and leaving the option out does the same.
            auto s = parseSeconds(value, false);
            if (!s) {
                *error = "bad --shoot-every: " + value;
                return std::nullopt;
            }
            o.shootEverySeconds = *s;
        } else if (flag == "--live-view-fps") {
            auto fps = parseSeconds(value, true);
            if (!fps || *fps > kMaxLiveViewFps) {
                *error = "bad --live-view-fps: " + value;
                return std::nullopt;
            }
            o.liveViewFps = *fps;
        } else if (flag == "--save-shots") {
            o.saveShots = value;
        } else if (flag == "--live-view-bytes") {
            auto n = parseNumber(value, kMaxLiveViewBytes);
            if (!n) {
                *error = "bad --live-view-bytes: " + value;
                return std::nullopt;
            }
            o.liveViewBytes = *n;
        } else {
            *error = "unknown option: " + flag;
            return std::nullopt;
        }
    }
    // At least one link is needed, and both may be given together. This can be judged only after
    // the loop, as the options come in any order.
    if (!o.ptpipAddress && !o.usbSocket) {
        *error = "give --ptpip IPV4 or --usb SOCKET";
        return std::nullopt;
    }
    return o;
}

// Looks at each argument wherever it stands, even in the place of a value, so "--serial -h" asks
// for help too.
bool asksForHelp(const std::vector<std::string>& args)
{
    return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; });
}

// One string literal, joined from its pieces, so the caller has nothing to free. It is written by
// hand and not built from kVerbs: a new verb, option or limit has to be added here too.
const char* usageText()
{
    return "usage: camsim [--model NAME] [--serial TEXT] [--ptpip IPV4] [--usb SOCKET]\n"
           "              [--kind jpeg|raw|heif|raw+jpeg|raw+heif] [--image-bytes N] [--shoot-every SECONDS]\n"
           "              [--live-view-fps N] [--live-view-bytes N] [--save-shots DIR (a copy of every picture,\n"
           "              named shot-NNNNN.EXT by shot number)]\n"
           "       camsim --help\n"
           "Prints \"ready\", then one line per event (object-added HANDLE NAME, object-deleted HANDLE,\n"
           "session-open, session-closed). Commands on standard input, one per line:\n"
           "  shoot [KIND]            take a picture (none when the buffer is full)\n"
           "  live-view               add a live-view frame (handle with the top bit set)\n"
           "  live-view-fps N         live-view frames per second while live view runs (default 15; 0: none)\n"
           "  live-view-bytes N       pad live-view frames to N bytes (0: their natural size)\n"
           "  live-view-stats         MADE SERVED: live-view frames made and handed to the host\n"
           "  unplug | plug           close the links / listen again (also after a power-off)\n"
           "  set PROP VALUE          change a property as the camera itself would (PROP[INDEX]: one value\n"
           "                          of an indexed property; lists as 1,2,3)\n"
           "  get PROP                print a property's value\n"
           "  fail OPCODE RESPONSE [COUNT]  answer the next COUNT operations with RESPONSE (0 clears)\n"
           "  fail-write PROP RESPONSE [COUNT]  refuse the next COUNT writes of PROP with RESPONSE (0 clears)\n"
           "  fail-read PROP RESPONSE [COUNT]   answer the next COUNT reads of PROP with RESPONSE (0 clears)\n"
           "  history                 every property write (TIME write PROP[INDEX] VALUE RESPONSE) and release\n"
           "                          (TIME release FUNCTION RESPONSE) so far, joined by \"; \"; TIME in ms\n"
           "  history clear           forget them\n"
           "  drop-after BYTES        cut the connection in the middle of the next data phase\n"
           "  short-data BYTES        end the next data phase to the host after BYTES, answered as a success\n"
           "  stall OPCODE MS         answer the next such operation MS milliseconds late\n"
           "  usb-stall BYTES         through a USB device stand-in: the next longer data phase to the host halts\n"
           "                          the bulk-in pipe after BYTES (the host clears it)\n"
           "  usb-timeout BYTES [MS]  through a USB device stand-in: the next longer data phase to the host pauses\n"
           "                          after BYTES for MS milliseconds (none or 0: until the host cancels)\n"
           "  shoot-every SECONDS     take a picture every SECONDS from now on (0 stops)\n"
           "  af-result success|failure|no-move  how autofocus runs end from now on\n"
           "  wb-result STATUS        the status 0xD20A a white-balance measurement leaves\n"
           "  firmware-result done|fail  how firmware updates end\n"
           "  buffer-frames N         frames the tether buffer holds (0xD20E counts the free ones)\n"
           "  maker-note on|off       pictures from now on carry a maker note (camera names, shot counter) or none\n"
           "  object-extension EXT|off  object names of pictures from now on end in .EXT, whatever their kind\n"
           "  origin-byte N           the high byte of AssociationType of objects from now on (default 6)\n"
           "  image-bytes N           pictures from now on are N bytes (0: their natural size), as --image-bytes;\n"
           "                          the padding is produced on demand, never held\n"
           "  subject-focus N         focus runs bring the lens to focus position N (within its range) with the\n"
           "                          focus area at the centre, nearer or farther by the scene's depth elsewhere;\n"
           "                          not while the AF lock holds; a run's second stage (0x10, 0x20) ends it at once\n"
           "  lens NAME               fit another lens: NAME (up to 19 characters) names it in the lens information\n"
           "  bulb-end                end the open exposure or burst from the camera's side (its picture follows)\n"
           "  quit                    end (so does the end of input)\n";
}

}  // namespace camsim
