/*
 * Turns received bytes into integers, strings and arrays by moving one position forward over a
 * buffer the reader does not own, so the buffer must outlive both the reader and the spans from
 * take(). Each read passes need() or needElements() before it touches the data, and the first
 * shortage sets a failure that later reads keep. Multi-byte values are assembled low byte first,
 * whatever the host's byte order.
 */
#include "ptp/ByteReader.h"

#include <cstring>

#include "ptp/Datasets.h"

namespace ptp {

bool ByteReader::need(std::size_t n)
{
    if (!m_ok)
        return false;
    // m_pos <= m_size always holds, so the subtraction cannot wrap.
    if (static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(m_size - m_pos)) {
        m_ok = false;
        return false;
    }
    return true;
}

// Passing consumes nothing: the elements still have to be read one by one.
bool ByteReader::needElements(std::uint64_t count, std::uint64_t width)
{
    if (!m_ok)
        return false;
    // count < 2^32 and width <= 8, so the product cannot overflow 64 bits.
    if (count * width > static_cast<std::uint64_t>(m_size - m_pos)) {
        m_ok = false;
        return false;
    }
    return true;
}

std::uint8_t ByteReader::u8()
{
    if (!need(1))
        return 0;
    return m_data[m_pos++];
}

std::uint16_t ByteReader::u16()
{
    if (!need(2))
        return 0;
    std::uint16_t v = static_cast<std::uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
    m_pos += 2;
    return v;
}

std::uint32_t ByteReader::u32()
{
    if (!need(4))
        return 0;
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | m_data[m_pos + static_cast<std::size_t>(i)];
    m_pos += 4;
    return v;
}

std::uint64_t ByteReader::u64()
{
    // The low half comes first. With 6 bytes left the low half succeeds and the high half fails,
    // and the result is 0 rather than half a number.
    std::uint64_t lo = u32();
    std::uint64_t hi = u32();
    return m_ok ? (hi << 32) | lo : 0;
}

bool ByteReader::bytes(void* out, std::size_t n)
{
    if (!need(n))
        return false;
    // An empty buffer may have a null data pointer, which memcpy must not be given even for 0
    // bytes.
    if (n)
        std::memcpy(out, m_data + m_pos, n);
    m_pos += n;
    return true;
}

std::span<const std::uint8_t> ByteReader::take(std::size_t n)
{
    if (!need(n))
        return {};
    std::span<const std::uint8_t> s(m_data + m_pos, n);
    m_pos += n;
    return s;
}

bool ByteReader::skip(std::size_t n)
{
    if (!need(n))
        return false;
    m_pos += n;
    return true;
}

std::string ByteReader::str()
{
    // The count is in units, not bytes: 03 41 00 42 00 00 00 has count 3, takes 6 more bytes and
    // gives "AB".
    std::uint8_t count = u8();
    if (!m_ok || count == 0)
        return {};
    if (!need(static_cast<std::size_t>(count) * 2))
        return {};
    std::u16string units;
    units.reserve(count);
    bool ended = false;
    // The loop runs on after the terminator so that the position ends at the next field.
    for (std::uint8_t i = 0; i < count; ++i) {
        char16_t c = static_cast<char16_t>(u16());
        if (c == 0)
            ended = true;  // the terminator; units after it are padding
        else if (!ended)
            units.push_back(c);
    }
    return utf16ToUtf8(units);
}

std::vector<std::uint16_t> ByteReader::u16Array()
{
    std::uint32_t count = u32();
    // If the count itself could not be read, the reader has already failed and this check refuses
    // it too.
    if (!needElements(count, 2))
        return {};
    std::vector<std::uint16_t> v(count);
    for (auto& e : v)
        e = u16();
    return v;
}

std::vector<std::uint32_t> ByteReader::u32Array()
{
    std::uint32_t count = u32();
    if (!needElements(count, 4))
        return {};
    std::vector<std::uint32_t> v(count);
    for (auto& e : v)
        e = u32();
    return v;
}

}  // namespace ptp
