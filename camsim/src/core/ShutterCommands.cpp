/*
 * Recognises three verbs, checks their arguments and fills in the command's kind with the value or
 * position it needs. The kind is set last, after the checks, so a malformed line leaves it
 * unchanged, and another verb leaves the whole command alone.
 */
#include "ShutterCommands.h"

#include <cerrno>
#include <cstdlib>

namespace camsim {

PictureCommandParse parseShutterCommand(const std::string& verb, const std::vector<std::string>& args, Command& c,
                                        std::string* error)
{
    if (verb == "bulb-end") {
        if (!args.empty()) {
            *error = "wrong number of arguments for " + verb;
            return PictureCommandParse::Malformed;
        }
        c.kind = Command::Kind::BulbEnd;
        return PictureCommandParse::Parsed;
    }
    if (verb == "lens") {
        // The name may hold blanks: the words are joined again by one each.
        if (args.empty()) {
            *error = "wrong number of arguments for " + verb;
            return PictureCommandParse::Malformed;
        }
        c.value.clear();
        // A blank goes in front only once there is text: "A" and "B" give "A B".
        for (const std::string& word : args)
            c.value += (c.value.empty() ? "" : " ") + word;
        c.kind = Command::Kind::Lens;
        return PictureCommandParse::Parsed;
    }
    if (verb != "subject-focus")
        return PictureCommandParse::NotOne;
    if (args.size() != 1) {
        *error = "wrong number of arguments for " + verb;
        return PictureCommandParse::Malformed;
    }
    // strtoll reports overflow through errno and does not clear it on success, so it is zeroed
    // first.
    errno = 0;
    char* end = nullptr;
    const long long position = std::strtoll(args[0].c_str(), &end, 10);
    // The whole word must be a number: "12x" stops at the x and is refused.
    if (args[0].empty() || errno == ERANGE || !end || *end != '\0') {
        *error = "bad focus position: " + args[0];
        return PictureCommandParse::Malformed;
    }
    c.position = position;
    c.kind = Command::Kind::SubjectFocus;
    return PictureCommandParse::Parsed;
}

}  // namespace camsim
