/*
 * Turns the text of a desktop entry into a DesktopEntry, builds a command line from it, and lists
 * the folders where such entries are looked up. read fetches the bytes and hands them to parse,
 * which checks size and encoding, gathers the main group's keys through readMainGroup and then
 * applies the rules of an application entry. The Exec value is split once by detail::parseExecLine
 * and kept as words; command expands those words later for the files given. A refusal at any step
 * gives nullopt, with the reason in error if the caller passed one.
 */
#include "host/DesktopEntry.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <variant>

#include "DesktopEntryExec.h"
#include "host/Folders.h"
#include "host/OutsideFile.h"

namespace host {
namespace {

constexpr std::string_view kMainGroup = "Desktop Entry";

// Returns false in every case, so that a bool function can report and leave in one statement. A
// null error means that the caller does not want the reason.
bool fail(std::string* error, std::string reason)
{
    if (error)
        *error = std::move(reason);
    return false;
}

// Well-formed UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool isUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t point = 0, lowest = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            // The lead byte gives the length, its own payload bits and the lowest code point that
            // needs that length. E2 82 AC starts with point 0x2, becomes 0x82 and then 0x20AC,
            // which is above 0x800 and passes.
            length = 2, point = c & 0x1F, lowest = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, point = c & 0x0F, lowest = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, point = c & 0x07, lowest = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused here, before the loop below could
        // read past it.
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3F);
        }
        // The bytes C0 AF decode to 0x2F, which is below 0x80 and so overlong; ED A0 80 decodes to
        // the surrogate 0xD800.
        if (point < lowest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

bool isKeyCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// "Key" or "Key[locale]".
bool isKeyName(std::string_view key)
{
    const std::size_t open = key.find('[');
    // Without a bracket open is npos, and substr then takes the whole key as the name.
    const std::string_view name = key.substr(0, open);
    if (name.empty())
        return false;
    for (char c : name)
        if (!isKeyCharacter(c))
            return false;
    if (open == std::string_view::npos)
        return true;
    const std::string_view locale = key.substr(open + 1);
    // At least one character must precede the closing bracket: "Name[]" leaves just "]" here and
    // is refused.
    if (locale.size() < 2 || locale.back() != ']')
        return false;
    for (char c : locale.substr(0, locale.size() - 1))
        if (!isKeyCharacter(c) && c != '_' && c != '.' && c != '@')
            return false;
    return true;
}

bool isGroupName(std::string_view name)
{
    if (name.empty())
        return false;
    // Brackets are refused inside the name, so a header such as "[a]b]" does not pass although it
    // starts and ends correctly.
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E || c == '[' || c == ']')
            return false;
    return true;
}

// The keys of the main group, the first one of the file; false when a line breaks the file's rules.
bool readMainGroup(std::string_view text, std::map<std::string, std::string>& keys, std::string* error)
{
    // Holds the headers met so far. It finds repeated groups, and while it is empty no entry is
    // allowed yet.
    std::set<std::string> groups;
    std::string group;
    std::set<std::string> seen;
    std::size_t number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        // The last line may lack its newline; start then moves past the end of the text and the
        // loop stops.
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::string where = "line " + std::to_string(number) + ": ";
        // An empty line is caught by the first test, so front() here and below has a character to
        // read. A comment needs its # in the first column.
        if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '#')
            continue;
        if (line.front() == '[') {
            if (line.back() != ']' || !isGroupName(line.substr(1, line.size() - 2)))
                return fail(error, where + "a malformed group header");
            group = std::string(line.substr(1, line.size() - 2));
            // Only the first header meets an empty set, so this fixes which group opens the file
            // and leaves later groups free in their names.
            if (groups.empty() && group != kMainGroup)
                return fail(error, "the first group is not [Desktop Entry]");
            if (!groups.insert(group).second)
                return fail(error, where + "the group [" + group + "] appears twice");
            // Keys must be unique within a group, not across the file, so each header starts a new
            // set.
            seen.clear();
            continue;
        }
        if (groups.empty())
            return fail(error, where + "an entry before the first group");
        // The first equals sign divides the line, so a value may hold more of them: "Exec=tool
        // --a=b" gives the value "tool --a=b".
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return fail(error, where + "neither a group, an entry nor a comment");
        std::string_view key = line.substr(0, equals), value = line.substr(equals + 1);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.remove_suffix(1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        if (!isKeyName(key))
            return fail(error, where + "a malformed key");
        if (!seen.insert(std::string(key)).second)
            return fail(error, where + "the key " + std::string(key) + " appears twice in its group");
        // Entries of other groups go through the same checks, but their values are not kept. A
        // localized key is stored under its full spelling, so "Name[de]" does not replace "Name".
        if (group == kMainGroup)
            keys[std::string(key)] = std::string(value);
    }
    if (groups.empty())
        return fail(error, "no [Desktop Entry] group");
    return true;
}

// An absent key succeeds and leaves value as the caller set it, which makes the caller's initial
// value the default.
bool readBoolean(const std::map<std::string, std::string>& keys, const char* key, bool& value, std::string* error)
{
    auto it = keys.find(key);
    if (it == keys.end())
        return true;
    if (it->second != "true" && it->second != "false")
        return fail(error, std::string(key) + " is neither true nor false");
    value = it->second == "true";
    return true;
}

}  // namespace

std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text, const std::string& location, std::string* error)
{
    // Checked before any scan of the text, and needed here because parse can also be called with
    // text that did not come through read.
    if (text.size() > kMaximumBytes) {
        fail(error, "the file is too large for a desktop entry");
        return std::nullopt;
    }
    // A zero byte is well-formed UTF-8, so it needs a test of its own.
    if (text.find('\0') != std::string_view::npos || !isUtf8(text)) {
        fail(error, "the file is not UTF-8 text");
        return std::nullopt;
    }
    std::map<std::string, std::string> keys;
    if (!readMainGroup(text, keys, error))
        return std::nullopt;
    // Gives an empty string for a missing key, so callers that must tell missing from empty look
    // in keys themselves.
    auto value = [&](const char* key) {
        auto it = keys.find(key);
        return it == keys.end() ? std::string() : it->second;
    };
    if (value("Type") != "Application") {
        fail(error, "the entry is not of type Application");
        return std::nullopt;
    }
    bool hidden = false;
    if (!readBoolean(keys, "Hidden", hidden, error))
        return std::nullopt;
    // A hidden entry is one the user deleted.
    if (hidden) {
        fail(error, "the entry is hidden");
        return std::nullopt;
    }
    DesktopEntry entry;
    // Unescaped before the test, so the check applies to the name that will be stored.
    entry.m_name = detail::unescapeDesktopString(value("Name"));
    if (entry.m_name.empty()) {
        fail(error, "the entry has no Name");
        return std::nullopt;
    }
    // Separates a missing Exec from an empty one, which parseExecLine refuses with a reason of its
    // own.
    if (keys.find("Exec") == keys.end()) {
        fail(error, "the entry has no Exec line");
        return std::nullopt;
    }
    std::string why;
    // The value is passed as the file holds it, because parseExecLine removes the string escapes
    // itself; unescaping here too would take off one layer of backslashes too many.
    auto exec = detail::parseExecLine(value("Exec"), &why);
    if (!exec) {
        fail(error, "the Exec line is refused: " + why);
        return std::nullopt;
    }
    entry.m_exec = std::move(*exec);
    entry.m_icon = detail::unescapeDesktopString(value("Icon"));
    entry.m_location = location;
    return entry;
}

std::optional<DesktopEntry> DesktopEntry::read(const std::string& path, std::string* error)
{
    auto read = readOutsideFile(path, kMaximumBytes);
    if (const auto* failure = std::get_if<OutsideFileError>(&read)) {
        fail(error, failure->message);
        return std::nullopt;
    }
    const auto& bytes = std::get<std::vector<std::uint8_t>>(read);
    // The view points into the bytes held by the local variant, which lives until parse has
    // returned; the entry keeps strings of its own. The path becomes the entry's location, the
    // text for %k.
    return parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path, error);
}

std::vector<std::string> DesktopEntry::command(const std::vector<std::string>& fileArguments) const
{
    // The braces fill ExecExpansion by position: name, icon, location, files. Reordering its
    // members would silently swap these strings.
    return detail::expandExecLine(m_exec, {m_name, m_icon, m_location, fileArguments});
}

bool isDesktopEntryPath(const std::string& path)
{
    constexpr std::string_view suffix = ".desktop";
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The size must exceed the suffix, so a file called just ".desktop" does not count, while
    // "a.desktop" does with 9 characters against 8.
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::vector<std::string> desktopApplicationFolders()
{
    std::vector<std::string> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // The user's own folder comes first, followed by the system folders in the order listed. A
    // relative XDG_DATA_HOME is treated like an unset one.
    folders.push_back((dataHome && dataHome[0] == '/' ? std::string(dataHome) : folders::home() + "/.local/share") +
                      "/applications");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    const std::string dirs = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    // The bound includes dirs.size(), so the empty piece after a trailing colon is visited too;
    // the test for a leading slash drops it, along with relative pieces.
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t colon = dirs.find(':', start);
        if (colon == std::string::npos)
            colon = dirs.size();
        std::string dir = dirs.substr(start, colon - start);
        start = colon + 1;
        // Trailing slashes go first, so "/usr/share/" gives "/usr/share/applications" without a
        // doubled slash.
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        if (!dir.empty() && dir.front() == '/')
            folders.push_back(dir + "/applications");
    }
    return folders;
}

}  // namespace host
