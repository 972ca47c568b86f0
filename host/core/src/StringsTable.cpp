/*
 * Turns the text of a strings file into a map from keys to values and answers lookups from it.
 * load() reads the bytes and hands them to parse(), whose parser moves one shared position, m_pos,
 * through the text. Spaces and comments have to be skipped before a token or a mark is looked for,
 * since token() and peek() test the very next character. Broken entries are dropped without a
 * report; load() returns nullopt when the file cannot be opened.
 */
#include "host/Strings.h"

#include <cstdint>
#include <fstream>
#include <sstream>

namespace host {
namespace {

// Reads  "KEY" = "VALUE";  entries. A malformed entry is skipped up to its ';', so that one typo does not lose
// the whole table.
class StringsParser {
public:
    // Only a reference to the text is kept, so the string must outlive the parser.
    explicit StringsParser(const std::string& text) : m_text(text)
    {
        // A UTF-8 byte order mark would otherwise stand where the first key is expected and cost
        // that entry.
        if (m_text.compare(0, 3, "\xEF\xBB\xBF") == 0)
            m_pos = 3;
    }

    void parse(std::map<std::string, std::string>& entries)
    {
        for (;;) {
            skipSpace();
            if (atEnd())
                return;
            std::string key, value;
            if (!token(key)) {
                // A stray character leaves m_pos where it was, so the loop would never end without
                // this skip; a lone ';' is consumed here too.
                resync();
                continue;
            }
            skipSpace();
            if (peek() == ';') {  // "KEY";  stands for  "KEY" = "KEY";
                ++m_pos;
                entries[key] = key;
                continue;
            }
            if (peek() != '=') {
                resync();
                continue;
            }
            ++m_pos;
            skipSpace();
            if (!token(value)) {
                resync();
                continue;
            }
            skipSpace();
            // The last entry may end with the text instead of a ';'. Anything else here drops the
            // entry together with what follows up to the next ';': "a" = "b" "c" = "d"; stores
            // neither pair.
            if (peek() == ';')
                ++m_pos;
            else if (!atEnd()) {
                resync();
                continue;
            }
            // A key that occurs twice keeps its later value.
            entries[key] = value;
        }
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    // At the end this gives '\0', which matches none of the marks tested for, so callers may peek
    // without checking first.
    char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }

    void skipSpace()
    {
        while (!atEnd()) {
            const char c = m_text[m_pos];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++m_pos;
            } else if (m_text.compare(m_pos, 2, "//") == 0) {
                const auto end = m_text.find('\n', m_pos);
                // An unclosed comment runs to the end of the text.
                m_pos = end == std::string::npos ? m_text.size() : end + 1;
            } else if (m_text.compare(m_pos, 2, "/*") == 0) {
                const auto end = m_text.find("*/", m_pos + 2);
                m_pos = end == std::string::npos ? m_text.size() : end + 2;
            } else {
                return;
            }
        }
    }

    // Each caller gets here outside quotes or at the end of the text, which is why the scan may
    // start unquoted.
    void resync()
    {
        // Past the next ';' outside quotes, or to the end.
        bool quoted = false;
        while (!atEnd()) {
            const char c = m_text[m_pos++];
            // Steps over the escaped character, so that \" does not count as a closing quote.
            if (quoted && c == '\\' && !atEnd())
                ++m_pos;
            else if (c == '"')
                quoted = !quoted;
            else if (c == ';' && !quoted)
                return;
        }
    }

    static bool isBare(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
               c == '$' || c == ':' || c == '/' || c == '-';
    }

    // A bare token needs at least one character, while a quoted one may be empty.
    bool token(std::string& out)
    {
        if (peek() == '"')
            return quoted(out);
        const std::size_t start = m_pos;
        while (!atEnd() && isBare(m_text[m_pos]) && m_text.compare(m_pos, 2, "//") != 0 &&
               m_text.compare(m_pos, 2, "/*") != 0)
            ++m_pos;
        out.assign(m_text, start, m_pos - start);
        return m_pos > start;
    }

    static void appendUtf8(std::string& out, std::uint32_t cp)
    {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // U+20AC, for example, becomes E2 82 AC.
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Moves m_pos only when all four digits are good; on failure value may hold a partial result
    // and must not be used.
    bool hex4(std::uint32_t& value)
    {
        if (m_pos + 4 > m_text.size())
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_pos + i];
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return false;
        }
        m_pos += 4;
        return true;
    }

    // A \Uhhhh escape; a surrogate pair written as two escapes makes one character.
    void unicodeEscape(std::string& out)
    {
        std::uint32_t cp = 0;
        // With fewer than four digits only the backslash and the letter are lost; the rest is read
        // on as plain text, so \U12 gives 12.
        if (!hex4(cp))
            return;
        if (cp >= 0xD800 && cp < 0xDC00 &&
            (m_text.compare(m_pos, 2, "\\U") == 0 || m_text.compare(m_pos, 2, "\\u") == 0)) {
            const std::size_t save = m_pos;
            m_pos += 2;
            std::uint32_t low = 0;
            if (hex4(low) && low >= 0xDC00 && low < 0xE000) {
                // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                // 0x1F600.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
                // The second escape is no low half, so it is left for quoted() to read as a
                // character of its own.
                m_pos = save;
            }
        }
        if (cp >= 0xD800 && cp < 0xE000)
            cp = 0xFFFD;  // a lone surrogate is no character
        appendUtf8(out, cp);
    }

    bool quoted(std::string& out)
    {
        ++m_pos;  // the opening quote
        while (!atEnd()) {
            const char c = m_text[m_pos++];
            if (c == '"')
                return true;
            if (c != '\\' || atEnd()) {
                out += c;
                continue;
            }
            const char e = m_text[m_pos++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'U':
            case 'u': unicodeEscape(out); break;
            default: out += e; break;  // \" \\ \' and any other character stand for themselves
            }
        }
        return false;  // no closing quote
    }

    const std::string& m_text;
    std::size_t m_pos = 0;
};

}  // namespace

StringsTable StringsTable::parse(const std::string& text)
{
    StringsTable table;
    StringsParser(text).parse(table.m_entries);
    return table;
}

std::optional<StringsTable> StringsTable::load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return parse(text.str());
}

std::string StringsTable::lookup(const std::string& key) const
{
    auto it = m_entries.find(key);
    // A missing key comes back as its own text, so callers cannot tell it from an entry equal to
    // its key.
    return it == m_entries.end() ? key : it->second;
}

}  // namespace host
