/*
 * Writes integers in either byte order and serialises TIFF directories. The typed adders encode a
 * value as bytes and hand it to add, which keeps the entries in tag order; write then puts values
 * of up to four bytes into the entry itself and longer ones into an area behind the directory. A
 * caller can ask size for the layout, patch pointers with setLong and then call write, so size and
 * write must agree on the padding.
 */
#include "TiffWriter.h"

#include <algorithm>

namespace camsim {

void putLe16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void putLe32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    putLe16(out, static_cast<std::uint16_t>(v));
    putLe16(out, static_cast<std::uint16_t>(v >> 16));
}
void putBe16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
void putBe32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    putBe16(out, static_cast<std::uint16_t>(v >> 16));
    putBe16(out, static_cast<std::uint16_t>(v));
}
// Overwrites bytes in place, unlike the appending putBe32, so at + 3 must already lie inside the
// vector.
void setBe32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

IfdBuilder& IfdBuilder::add(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::vector<std::uint8_t> data)
{
    // TIFF wants ascending tags. A repeated tag replaces nothing: the new entry goes in front of
    // the old one.
    auto at = std::lower_bound(m_entries.begin(), m_entries.end(), tag,
                               [](const Entry& e, std::uint16_t t) { return e.tag < t; });
    m_entries.insert(at, Entry{tag, type, count, std::move(data)});
    return *this;
}

IfdBuilder& IfdBuilder::ascii(std::uint16_t tag, const std::string& text)
{
    std::vector<std::uint8_t> d(text.begin(), text.end());
    d.push_back(0);
    // Taken before the move empties d; the terminating zero is part of the count.
    auto n = static_cast<std::uint32_t>(d.size());
    return add(tag, Ascii, n, std::move(d));
}
IfdBuilder& IfdBuilder::shortValue(std::uint16_t tag, std::uint16_t v)
{
    std::vector<std::uint8_t> d;
    putLe16(d, v);
    return add(tag, Short, 1, std::move(d));
}
IfdBuilder& IfdBuilder::longValue(std::uint16_t tag, std::uint32_t v)
{
    std::vector<std::uint8_t> d;
    putLe32(d, v);
    return add(tag, Long, 1, std::move(d));
}
IfdBuilder& IfdBuilder::rational(std::uint16_t tag, std::uint32_t num, std::uint32_t den)
{
    std::vector<std::uint8_t> d;
    putLe32(d, num);
    putLe32(d, den);
    return add(tag, Rational, 1, std::move(d));
}
IfdBuilder& IfdBuilder::undefined(std::uint16_t tag, const std::vector<std::uint8_t>& bytes)
{
    return add(tag, Undefined, static_cast<std::uint32_t>(bytes.size()), bytes);
}

void IfdBuilder::setLong(std::uint16_t tag, std::uint32_t v)
{
    // The new value is four bytes again, so sizes and offsets worked out earlier still hold. A tag
    // without a LONG entry changes nothing.
    for (auto& e : m_entries)
        if (e.tag == tag && e.type == Long) {
            e.data.clear();
            putLe32(e.data, v);
        }
}

std::uint32_t IfdBuilder::size() const
{
    // The entry count, 12 bytes an entry and the next directory's offset. One entry with 9 bytes
    // of data takes 18 + 10 = 28.
    std::uint32_t n = 2 + 12 * static_cast<std::uint32_t>(m_entries.size()) + 4;
    for (const auto& e : m_entries)
        if (e.data.size() > 4)
            n += static_cast<std::uint32_t>((e.data.size() + 1) & ~std::size_t{1});
    return n;
}

void IfdBuilder::write(std::vector<std::uint8_t>& out, std::uint32_t ifdOffset, std::uint32_t nextIfd) const
{
    // The value area follows the next directory's offset: with ifdOffset 8 and one entry it starts
    // at 26. The values land on even offsets only if ifdOffset is even.
    std::uint32_t valueOffset = ifdOffset + 2 + 12 * static_cast<std::uint32_t>(m_entries.size()) + 4;
    putLe16(out, static_cast<std::uint16_t>(m_entries.size()));
    std::vector<std::uint8_t> values;
    for (const auto& e : m_entries) {
        putLe16(out, e.tag);
        putLe16(out, e.type);
        putLe32(out, e.count);
        if (e.data.size() <= 4) {
            // Short data fills the cell from its first byte, with zeros behind it, as TIFF asks.
            std::uint8_t cell[4] = {0, 0, 0, 0};
            std::copy(e.data.begin(), e.data.end(), cell);
            out.insert(out.end(), cell, cell + 4);
        } else {
            putLe32(out, valueOffset + static_cast<std::uint32_t>(values.size()));
            values.insert(values.end(), e.data.begin(), e.data.end());
            if (values.size() % 2)
                values.push_back(0);  // values start on word boundaries
        }
    }
    putLe32(out, nextIfd);
    out.insert(out.end(), values.begin(), values.end());
}

}  // namespace camsim
