/*
 * Appends values low byte first to a growing buffer, in the layout ByteReader reads back. The
 * wider writers and the array and string writers are built from the narrower ones, and the append
 * calls return the writer so that a dataset can be written as one chain. Nothing here reports an
 * error.
 */
#include "ptp/ByteWriter.h"

#include "ptp/Datasets.h"

namespace ptp {

ByteWriter& ByteWriter::u8(std::uint8_t v)
{
    m_buf.push_back(v);
    return *this;
}

ByteWriter& ByteWriter::u16(std::uint16_t v)
{
    m_buf.push_back(static_cast<std::uint8_t>(v));
    m_buf.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
}

ByteWriter& ByteWriter::u32(std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m_buf.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
}

ByteWriter& ByteWriter::u64(std::uint64_t v)
{
    u32(static_cast<std::uint32_t>(v));
    return u32(static_cast<std::uint32_t>(v >> 32));
}

ByteWriter& ByteWriter::bytes(std::span<const std::uint8_t> b)
{
    m_buf.insert(m_buf.end(), b.begin(), b.end());
    return *this;
}

ByteWriter& ByteWriter::bytes(const void* data, std::size_t n)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    return bytes(std::span<const std::uint8_t>(p, n));
}

ByteWriter& ByteWriter::str(const std::string& utf8)
{
    std::u16string units = utf8ToUtf16(utf8);
    constexpr std::size_t kMaxUnits = 254;  // 255 with the terminator, the most one count byte can give
    if (units.size() > kMaxUnits) {
        std::size_t cut = kMaxUnits;
        // Never leave the first half of a surrogate pair behind.
        if (units[cut - 1] >= 0xD800 && units[cut - 1] <= 0xDBFF)
            --cut;
        // If unit 254 is the first half of a pair, 253 units stay and the count byte becomes 254.
        units.resize(cut);
    }
    // An empty text is the single count byte 0, with no terminator after it.
    if (units.empty())
        return u8(0);
    // The count includes the terminator: "AB" gives 3, then 41 00 42 00 00 00.
    u8(static_cast<std::uint8_t>(units.size() + 1));
    for (char16_t c : units)
        u16(static_cast<std::uint16_t>(c));
    return u16(0);
}

ByteWriter& ByteWriter::u16Array(const std::vector<std::uint16_t>& v)
{
    u32(static_cast<std::uint32_t>(v.size()));
    for (auto e : v)
        u16(e);
    return *this;
}

ByteWriter& ByteWriter::u32Array(const std::vector<std::uint32_t>& v)
{
    u32(static_cast<std::uint32_t>(v.size()));
    for (auto e : v)
        u32(e);
    return *this;
}

void ByteWriter::patchU32(std::size_t offset, std::uint32_t v)
{
    // Testing the offset first keeps the subtraction from wrapping. With 10 bytes held, 6 is the
    // last offset accepted; beyond it the buffer stays as it was.
    if (offset > m_buf.size() || m_buf.size() - offset < 4)
        return;
    for (int i = 0; i < 4; ++i)
        m_buf[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace ptp
