#include "JpegEntropyWriter.h"

#include <cstring>

namespace imaging::jpeg {

void EntropyWriter::acquire()
{
    const int pending = m_bits.m_pending;
    m_acc = pending ? m_bits.m_accumulator >> (32 - pending) : 0;
    m_count = pending;
    m_held = true;
}

short EntropyWriter::release()
{
    if (!m_held)
        return kOK;
    m_held = false;
    const int whole = m_count & ~7;
    const short rc = store(whole);
    const int pending = rc ? 0 : m_count - whole;
    m_bits.m_pending = pending;
    m_bits.m_accumulator = pending ? std::uint32_t(m_acc << (32 - pending)) : 0;
    m_count = 0;
    return rc;
}

short EntropyWriter::spill(std::uint64_t word, int length)
{
    // The register holds more than 32 bits here, so that fewer than 32 of word complete it.
    const int fits = 64 - m_count, rest = length - fits;
    m_acc = (m_acc << fits) | (word >> rest);
    m_count = 64;
    if (short rc = store(64)) {
        m_held = false;  // the scan is abandoned: nothing is handed back
        return rc;
    }
    m_acc = word;
    m_count = rest;
    return kOK;
}

short EntropyWriter::store(int count)
{
    if (!m_bits.m_buffer)
        return kNoRoom;
    if (count == 0)
        return kOK;
    const std::uint64_t bytes = m_acc << (64 - m_count);  // the valid bits at the top
    const bool hasFF = ((~bytes - 0x0101010101010101ull) & bytes & 0x8080808080808080ull) != 0;
    if (count == 64 && !hasFF && m_bits.m_fill + 8 <= m_bits.m_capacity) {
        const std::uint64_t bigEndian = __builtin_bswap64(bytes);
        std::memcpy(m_bits.m_buffer + m_bits.m_fill, &bigEndian, 8);
        m_bits.m_fill += 8;
        return kOK;
    }
    for (int shift = 56; shift > 56 - count; shift -= 8) {
        const std::uint8_t byte = std::uint8_t(bytes >> shift);
        if (short rc = m_bits.store(byte))
            return rc;
        if (byte == 0xFF)
            if (short rc = m_bits.store(0x00))
                return rc;
    }
    return kOK;
}

}  // namespace imaging::jpeg
