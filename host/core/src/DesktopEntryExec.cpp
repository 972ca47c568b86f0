/*
 * Splits an Exec value into words and later expands those words into an argument vector.
 * parseExecLine removes the string escapes, reads each word as quoted or unquoted, checks the
 * field codes of the unquoted ones and finally checks the first word as the program.
 * expandExecLine does no checking and relies on words that passed parseExecLine. The quoted flag
 * of a word links the two steps: quoted text is literal, so its percent signs are neither checked
 * nor expanded.
 */
#include "DesktopEntryExec.h"

#include <cstring>

namespace host::detail {
namespace {

// Characters that an argument may hold only inside quotes (the separating space aside), and the control characters.
bool reservedOutsideQuotes(char c)
{
    // The cast keeps the bytes of non-ASCII UTF-8 characters, negative where char is signed, from
    // counting as control characters. A tab is refused as one, so only the space separates
    // arguments.
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F || std::strchr("\"'\\><~|&;$*?#()`", c) != nullptr;
}

bool isFileCode(char c) { return c == 'f' || c == 'F' || c == 'u' || c == 'U'; }
// Deprecated codes are dropped from the command line.
bool isDeprecatedCode(char c) { return std::strchr("dDnNvm", c) != nullptr; }

bool fail(std::string* error, std::string reason)
{
    if (error)
        *error = std::move(reason);
    return false;
}

// Reads one quoted argument from s at i (on its opening quote); i ends past the closing quote.
bool readQuoted(const std::string& s, std::size_t& i, std::string& text, std::string* error)
{
    for (++i; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            ++i;
            // The closing quote must be followed by a space or the end, so "a"b is refused instead
            // of being joined into one argument.
            if (i < s.size() && s[i] != ' ')
                return fail(error, "a quote must enclose a whole argument");
            return true;
        }
        if (c == '\\') {
            if (i + 1 >= s.size() || std::strchr("\"`$\\", s[i + 1]) == nullptr)
                return fail(error, "inside quotes a backslash may only escape \" ` $ or \\");
            // Two layers of escapes meet here: \\$5 in the file has become \$5 by now, and this
            // step leaves $5.
            text += s[++i];
        } else if (c == '`' || c == '$') {
            return fail(error, std::string("an unescaped ") + c + " inside quotes");
        } else {
            text += c;
        }
    }
    return fail(error, "a quote is not closed");
}

// Checks the field codes of an unquoted argument; counts the file codes.
bool checkFieldCodes(const std::string& word, int& fileCodes, std::string* error)
{
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '%')
            continue;
        if (i + 1 >= word.size())
            return fail(error, "a lone % ends an argument");
        // Stepping over the code makes "%%f" read as a literal percent sign followed by a plain f,
        // not as a file code.
        const char code = word[++i];
        const bool whole = word.size() == 2;
        if (code == '%' || code == 'c' || code == 'k' || isDeprecatedCode(code))
            continue;
        if (isFileCode(code)) {
            ++fileCodes;
            if ((code == 'F' || code == 'U') && !whole)
                return fail(error, std::string("%") + code + " must be an argument of its own");
            continue;
        }
        if (code == 'i') {
            if (!whole)
                return fail(error, "%i must be an argument of its own");
            continue;
        }
        return fail(error, std::string("an unknown field code %") + code);
    }
    return true;
}

bool checkProgram(const DesktopEntry::Word& program, std::string* error)
{
    if (program.text.empty())
        return fail(error, "the program is empty");
    // Even "%%" is refused in an unquoted program. In a quoted one a percent sign is an ordinary
    // character.
    if (!program.quoted && program.text.find('%') != std::string::npos)
        return fail(error, "the program holds a field code");
    if (program.text.find('=') != std::string::npos)
        return fail(error, "the program holds \"=\"");
    // A bare name such as "tool" and an absolute path pass; "bin/tool" has a slash but does not
    // start with one and is refused.
    if (program.text.find('/') != std::string::npos && program.text.front() != '/')
        return fail(error, "the program is a relative path");
    return true;
}

}  // namespace

std::string unescapeDesktopString(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] != '\\' || i + 1 >= value.size()) {
            out += value[i];
            continue;
        }
        switch (value[i + 1]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        // This continue belongs to the for loop and skips the extra step below the switch, so \$
        // keeps both characters for the quoting rules.
        default: out += '\\'; continue;  // the next character is read on its own
        }
        ++i;
    }
    return out;
}

std::optional<std::vector<DesktopEntry::Word>> parseExecLine(std::string_view value, std::string* error)
{
    // The string escapes come first; the quoting rules then read what they left.
    const std::string s = unescapeDesktopString(value);
    std::vector<DesktopEntry::Word> words;
    int fileCodes = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ' ') {
            ++i;
            continue;
        }
        DesktopEntry::Word word;
        // A quote counts as an opening one only at the start of a word. Later in an unquoted word
        // it is an error, as in a"b".
        if (s[i] == '"') {
            word.quoted = true;
            if (!readQuoted(s, i, word.text, error))
                return std::nullopt;
        } else {
            for (; i < s.size() && s[i] != ' '; ++i) {
                if (s[i] == '"') {
                    fail(error, "a quote must enclose a whole argument");
                    return std::nullopt;
                }
                if (reservedOutsideQuotes(s[i])) {
                    fail(error, std::string("the reserved character \"") + s[i] + "\" outside quotes");
                    return std::nullopt;
                }
                word.text += s[i];
            }
            if (!checkFieldCodes(word.text, fileCodes, error))
                return std::nullopt;
        }
        words.push_back(std::move(word));
    }
    // This must precede checkProgram, which takes the first word and needs one to exist.
    if (words.empty()) {
        fail(error, "the Exec line names no program");
        return std::nullopt;
    }
    if (fileCodes > 1) {
        fail(error, "more than one of %f %F %u %U");
        return std::nullopt;
    }
    if (!checkProgram(words.front(), error))
        return std::nullopt;
    return words;
}

std::vector<std::string> expandExecLine(const std::vector<DesktopEntry::Word>& words, const ExecExpansion& with)
{
    const std::vector<std::string>& files = with.fileArguments;
    std::vector<std::string> out;
    bool filesPlaced = false;
    for (const DesktopEntry::Word& word : words) {
        const std::string& w = word.text;
        // Pushed even when empty, so a quoted empty argument keeps its place in the command.
        if (word.quoted) {
            out.push_back(w);
            continue;
        }
        // The four file codes are treated alike: every file becomes an argument of its own, and
        // with no files the word disappears. It still counts as placed.
        if (w.size() == 2 && w[0] == '%' && isFileCode(w[1])) {
            out.insert(out.end(), files.begin(), files.end());
            filesPlaced = true;
            continue;
        }
        // Becomes two arguments, or none without an icon, so that the option is not left without
        // its value.
        if (w == "%i") {
            if (!with.icon.empty()) {
                out.emplace_back("--icon");
                out.push_back(with.icon);
            }
            continue;
        }
        // Replacements go into text, while the scan runs over w, so a percent sign in a name or
        // path is not expanded again.
        std::string text;
        bool expanded = false;
        for (std::size_t i = 0; i < w.size(); ++i) {
            if (w[i] != '%') {
                text += w[i];
                continue;
            }
            // Reading the next character needs no bound check because checkFieldCodes refused a
            // lone percent sign at the end.
            const char code = w[++i];
            expanded = expanded || code != '%';
            if (code == '%') {
                text += '%';
            } else if (isFileCode(code)) {
                // Inside an argument the file takes the code's place; the arguments before it stand alone.
                if (!files.empty()) {
                    // For "--open=%f" with files a and b, a is pushed first on its own and the
                    // word then ends as "--open=b".
                    out.insert(out.end(), files.begin(), files.end() - 1);
                    text += files.back();
                }
                filesPlaced = true;
            } else if (code == 'c') {
                text += with.name;
            } else if (code == 'k') {
                text += with.location;
            }
        }
        // A word whose codes all came out empty is dropped: "%d" vanishes, as does "%c" with an
        // empty name, while "-x%d" stays as "-x".
        if (!text.empty() || !expanded)
            out.push_back(std::move(text));
    }
    // A line without a file code gets the files at its end: "tool -x" with file a gives tool, -x,
    // a.
    if (!filesPlaced)
        out.insert(out.end(), files.begin(), files.end());
    return out;
}

}  // namespace host::detail
