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
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

[[noreturn]] void fail(std::size_t lineNumber, const std::string& what)
{
    throw TableError("line " + std::to_string(lineNumber) + ": " + what);
}

} // namespace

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
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const auto words = splitBlanks(line);
        if (words.empty() || words.front().front() == '#')
            continue;
        if (words.size() != 2)
            fail(lineNumber, "expected a key and a module name");
        for (const auto word : words) {
            if (!isPlainName(word))
                fail(lineNumber, "\"" + std::string(word) + "\" is not a plain name (letters, digits, - and _)");
        }
        if (!keys.emplace(words[0]).second)
            fail(lineNumber, "key \"" + std::string(words[0]) + "\" given twice");
        rows.push_back({std::string(words[0]), std::string(words[1])});
    }
    return rows;
}

} // namespace rsdkdat
