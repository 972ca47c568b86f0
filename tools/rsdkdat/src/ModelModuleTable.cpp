/*
 * Turns the text of the table into key and module rows, in file order, and stops with a TableError
 * at the first line it cannot accept. Each line is cut at blanks and each word checked; the last
 * word becomes the module and the words before it are joined into the key. A comma cannot pass the
 * name check, so the rows can later be joined with commas without any quoting.
 */
#include "ModelModuleTable.h"

#include <set>

namespace rsdkdat {

bool isPlainName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxNameLength)
        return false;
    for (const char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_';
        if (!plain)
            return false;
    }
    return true;
}

namespace {

std::vector<std::string_view> splitBlanks(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        // False only when blanks end the line, so no empty word is stored and callers may read
        // front() of each word.
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

[[noreturn]] void fail(std::size_t lineNumber, const std::string& what)
{
    throw TableError("line " + std::to_string(lineNumber) + ": " + what);
}

}  // namespace

std::vector<ModelModule> parseModelModuleTable(std::string_view text)
{
    std::vector<ModelModule> rows;
    std::set<std::string, std::less<>> keys;
    std::size_t lineNumber = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        // The carriage return of a CRLF line is no blank to splitBlanks; left in place it would
        // make the module name fail the check.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const auto words = splitBlanks(line);
        if (words.empty() || words.front().front() == '#')
            continue;
        if (words.size() < 2)
            fail(lineNumber, "expected a key and a module name");
        for (const auto word : words) {
            if (!isPlainName(word))
                fail(lineNumber, "\"" + std::string(word) + "\" is not a plain name (letters, digits, - and _)");
        }
        // The module is the last word; the key is the words before it, as the camera names the model (a model
        // name may hold single blanks: "VLM 90").
        std::string key(words.front());
        for (std::size_t i = 1; i + 1 < words.size(); ++i)
            key.append(" ").append(words[i]);
        // The words were measured one by one, but joined they can still be too long: two of 200
        // letters make a key of 401.
        if (key.size() > kMaxNameLength)
            fail(lineNumber, "key \"" + key + "\" is too long");
        if (!keys.emplace(key).second)
            fail(lineNumber, "key \"" + key + "\" given twice");
        rows.push_back({key, std::string(words.back())});
    }
    return rows;
}

}  // namespace rsdkdat
