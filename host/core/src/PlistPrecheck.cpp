/*
 * Screens property-list bytes before libplist parses them, building no values itself. Bytes that
 * start with "bplist" are read through BinaryLayout, which clamps the trailer's object count to
 * the table that is really there. Each table entry is looked at for a string with NUL, then the
 * object graph is walked from the top object with an explicit stack. Other bytes are scanned as
 * XML text, keeping a running depth of open containers.
 */
#include "PlistPrecheck.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace host::plist::detail {
namespace {

constexpr std::size_t kHeader = 8;  // "bplist00"
constexpr std::size_t kTrailer = 32;

// The most significant byte comes first, so 01 2C gives 300. Callers keep n at 8 or less, since
// more would push the high bits out.
std::uint64_t bigEndian(const std::uint8_t* p, std::size_t n)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Borrows the bytes, which must outlive it. After a failed constructor check objects() stays 0,
// and callers must test an index against objects() before offsetOf() or children(), which do not
// check it themselves.
class BinaryLayout {
public:
    BinaryLayout(const std::uint8_t* bytes, std::size_t size) : m_bytes(bytes), m_size(size)
    {
        if (size < kHeader + kTrailer || std::memcmp(bytes, "bplist", 6) != 0)
            return;
        const std::uint8_t* trailer = bytes + size - kTrailer;
        m_offsetSize = trailer[6];
        m_refSize = trailer[7];
        m_top = bigEndian(trailer + 16, 8);
        const std::uint64_t objects = bigEndian(trailer + 8, 8);
        m_table = bigEndian(trailer + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 || m_table >= size - kTrailer)
            return;
        // A claimed count is cut to the entries that fit between table and trailer: 100 bytes with
        // the table at 50 and one-byte offsets leave room for 18. Every index below m_objects can
        // then be read.
        const std::uint64_t room = (size - kTrailer - m_table) / m_offsetSize;
        m_objects = objects < room ? objects : room;
    }

    std::uint64_t objects() const { return m_objects; }
    std::uint64_t top() const { return m_top; }

    std::uint64_t offsetOf(std::uint64_t index) const
    {
        return bigEndian(m_bytes + m_table + index * m_offsetSize, m_offsetSize);
    }

    // The object's kind (marker's high nibble), its count and where its contents start; false when it does not
    // fit the bytes.
    bool head(std::uint64_t offset, unsigned& kind, std::uint64_t& count, std::uint64_t& contents) const
    {
        if (offset >= m_size)
            return false;
        const std::uint8_t marker = m_bytes[offset];
        kind = marker >> 4;
        count = marker & 0x0F;
        contents = offset + 1;
        if (count == 0x0F &&
            (kind == 0x4 || kind == 0x5 || kind == 0x6 || kind == 0x7 || kind == 0xA || kind == 0xC || kind == 0xD)) {
            // The count follows as an integer object: 0x1N and 2^N big-endian bytes.
            if (contents >= m_size || (m_bytes[contents] >> 4) != 0x1)
                return false;
            // Bytes 5F 10 14 mean a string whose count is one byte wide and equals 20, with
            // contents at offset + 3. The nibble can ask for up to 32768 bytes, hence the limit of
            // 8.
            const std::uint64_t width = std::uint64_t{1} << (m_bytes[contents] & 0x0F);
            ++contents;
            if (width > 8 || width > m_size - contents)
                return false;
            count = bigEndian(m_bytes + contents, static_cast<std::size_t>(width));
            contents += width;
        }
        return true;
    }

    bool stringHasNul(std::uint64_t offset) const
    {
        unsigned kind = 0;
        std::uint64_t count = 0, pos = 0;
        if (!head(offset, kind, count, pos) || (kind != 0x5 && kind != 0x6 && kind != 0x7))
            return false;
        const std::uint64_t unit = kind == 0x6 ? 2 : 1;
        // Dividing the space left avoids the overflow that count * unit could have.
        if (pos > m_size || count > (m_size - pos) / unit)
            return false;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint8_t* c = m_bytes + pos + i * unit;
            // A two-byte unit is NUL only when both bytes are zero: 00 41 is the letter A.
            if (c[0] == 0 && (unit == 1 || c[1] == 0))
                return true;
        }
        return false;
    }

    // The objects a container refers to (a dictionary's keys and values); none for other kinds.
    std::vector<std::uint64_t> children(std::uint64_t index) const
    {
        unsigned kind = 0;
        std::uint64_t count = 0, pos = 0;
        std::vector<std::uint64_t> refs;
        if (!head(offsetOf(index), kind, count, pos) || (kind != 0xA && kind != 0xC && kind != 0xD))
            return refs;
        // A dictionary stores count key references and then count value references. Doubling
        // saturates instead of wrapping, so a huge count still fails the size test below.
        if (kind == 0xD)
            count = count > UINT64_MAX / 2 ? UINT64_MAX : count * 2;
        if (pos > m_size || count > (m_size - pos) / m_refSize)
            return refs;
        refs.reserve(static_cast<std::size_t>(count));
        for (std::uint64_t i = 0; i < count; ++i)
            refs.push_back(bigEndian(m_bytes + pos + i * m_refSize, m_refSize));
        return refs;
    }

private:
    const std::uint8_t* m_bytes;
    std::size_t m_size;
    std::size_t m_offsetSize = 0;
    std::size_t m_refSize = 0;
    std::uint64_t m_objects = 0;
    std::uint64_t m_top = 0;
    std::uint64_t m_table = 0;
};

// Objects that the tree holds once it is built: libplist copies an object for each further reference to it, so a
// small file of shared references can stand for an enormous tree.
constexpr std::uint64_t kMaxTreeObjects = 1u << 20;

// The container nesting below the top object is at most maxDepth, no container contains itself and the tree is
// not too large. Each object is walked once: a shared object's height and size are remembered.
bool binaryNestingFits(const BinaryLayout& layout, int maxDepth)
{
    if (layout.top() >= layout.objects())
        return true;
    enum : std::uint8_t { Unseen, Open, Done };
    std::vector<std::uint8_t> state(static_cast<std::size_t>(layout.objects()), Unseen);
    std::vector<int> height(static_cast<std::size_t>(layout.objects()), 0);
    std::vector<std::uint64_t> tree(static_cast<std::size_t>(layout.objects()), 1);
    struct Frame {
        std::uint64_t index;
        std::vector<std::uint64_t> children;
        std::size_t next = 0;
    };
    std::vector<Frame> path;
    path.push_back({layout.top(), layout.children(layout.top())});
    state[layout.top()] = Open;
    while (!path.empty()) {
        Frame& f = path.back();
        if (f.next == f.children.size()) {
            int h = 0;
            std::uint64_t t = 1;
            for (std::uint64_t c : f.children)
                if (c < layout.objects()) {
                    h = std::max(h, height[c] + 1);
                    // Both terms are at most 1048577, so the sum cannot overflow. Twenty arrays,
                    // each referring twice to the next and the last twice to one string, stand for
                    // 2097151 objects and are refused.
                    t = std::min(t + tree[c], kMaxTreeObjects + 1);
                }
            if (t > kMaxTreeObjects)
                return false;
            height[f.index] = h;
            tree[f.index] = t;
            state[f.index] = Done;
            path.pop_back();
            continue;
        }
        // Copied out, because push_back below may move the frames and leave f dangling.
        const std::uint64_t c = f.children[f.next++];
        if (c >= layout.objects() || state[c] == Done)
            continue;
        // Meeting an Open object means a container holds itself. path.size() is the depth c would
        // have below the top object, so with maxDepth 256 a child at depth 257 is refused.
        if (state[c] == Open || static_cast<int>(path.size()) > maxDepth)
            return false;
        state[c] = Open;
        path.push_back({c, layout.children(c)});
    }
    // The path stays short when a Done object is reached again through a longer route, so the
    // depth is tested once more from the remembered heights.
    return height[layout.top()] <= maxDepth;
}

bool startsWith(const std::uint8_t* p, std::size_t left, const char* text)
{
    const std::size_t n = std::strlen(text);
    return left >= n && std::memcmp(p, text, n) == 0;
}

bool isNameChar(std::uint8_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == ':' || c == '.';
}

// The depth of <array> and <dict> elements in XML text, comments and CDATA sections skipped.
bool xmlNestingFits(const std::uint8_t* bytes, std::size_t size, int maxDepth)
{
    int depth = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != '<')
            continue;
        const std::uint8_t* p = bytes + i;
        const std::size_t left = size - i;
        if (startsWith(p, left, "<!--") || startsWith(p, left, "<![CDATA[")) {
            const char* end = p[2] == '-' ? "-->" : "]]>";
            const void* found = memmem(p, left, end, 3);
            if (!found)
                return true;
            // Stops on the terminator's last byte; the loop's ++i then steps past it.
            i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes) + 2;
            continue;
        }
        const bool closing = left > 1 && p[1] == '/';
        const std::uint8_t* name = p + (closing ? 2 : 1);
        const std::size_t nameLeft = left - (closing ? 2 : 1);
        std::size_t n = 0;
        if (startsWith(name, nameLeft, "array"))
            n = 5;
        else if (startsWith(name, nameLeft, "dict"))
            n = 4;
        if (n == 0 || (n < nameLeft && isNameChar(name[n])))
            continue;
        if (closing) {
            // A stray closing tag must not drive the depth below zero and hide later levels.
            depth = depth > 0 ? depth - 1 : 0;
            continue;
        }
        const void* gt = std::memchr(name, '>', nameLeft);
        if (!gt)
            return true;
        const std::uint8_t* close = static_cast<const std::uint8_t*>(gt);
        // A self-closing element opens no level, as the && stops before ++depth. close[-1] is
        // readable because the name lies before the '>'.
        if (close[-1] != '/' && ++depth > maxDepth)
            return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> precheckRefusal(const std::uint8_t* bytes, std::size_t size, int maxDepth)
{
    const BinaryLayout layout(bytes, size);
    // Bytes that start with "bplist" but have an unusable trailer do not go to the XML scan; with
    // zero objects both checks below let them pass.
    if (layout.objects() == 0 && !(size >= 6 && std::memcmp(bytes, "bplist", 6) == 0)) {
        if (!xmlNestingFits(bytes, size, maxDepth))
            return "nested too deeply";
        return std::nullopt;
    }
    for (std::uint64_t i = 0; i < layout.objects(); ++i)
        if (layout.stringHasNul(layout.offsetOf(i)))
            return "string holding NUL in a binary property list";
    if (!binaryNestingFits(layout, maxDepth))
        return "nested too deeply";
    return std::nullopt;
}

}  // namespace host::plist::detail
