/*
 * Moves pending bits between the stream's top-aligned accumulator and the writer's low-aligned
 * register, and stores bytes singly when put cannot store eight at once.
 */
#include "JpegEntropyWriter.h"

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
    const int whole = m_count / 8;
    const short rc = whole ? storeBytes(m_acc << (64 - m_count), whole) : kOK;
    m_held = false;
    const int pending = rc ? 0 : m_count - 8 * whole;
    m_bits.m_pending = pending;
    // With 13 bits held, one byte has gone and 5 stay: shifting by 27 tops them up to bit 31, and
    // the cast drops the stored ones.
    m_bits.m_accumulator = pending ? std::uint32_t(m_acc << (32 - pending)) : 0;
    m_count = 0;
    return rc;
}

short EntropyWriter::storeBytes(std::uint64_t bytes, int n)
{
    short rc = m_bits.m_buffer ? kOK : kNoRoom;
    for (int i = 0; !rc && i < n; ++i) {
        const std::uint8_t byte = std::uint8_t(bytes >> (56 - 8 * i));
        rc = m_bits.store(byte);
        if (!rc && byte == 0xFF)
            rc = m_bits.store(0x00);
    }
    // A later release, the destructor's included, then returns at once and stores nothing more.
    if (rc)
        m_held = false;
    return rc;
}

}  // namespace imaging::jpeg
