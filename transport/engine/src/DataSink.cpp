/*
 * Collects a data phase into a caller's fixed buffer or a growing vector. The reader asks space()
 * for room, writes there, then calls commit() with the count. At the end finish() trims the
 * vector.
 */
#include "engine/DataSink.h"

#include <algorithm>

namespace ktl {

namespace {
constexpr std::uint64_t kGrowthStep = 1u << 20;  // growth when the device announced no length
constexpr std::uint64_t kMaxGrowth = 16u << 20;  // most reserved at once, whatever the device announced
}  // namespace

DataSink DataSink::intoBuffer(std::uint8_t* buffer, std::uint64_t capacity)
{
    DataSink s;
    s.m_buffer = buffer;
    // A null buffer gets capacity 0, so space() returns before it has to pick between buffer and
    // vector.
    s.m_capacity = buffer ? capacity : 0;
    return s;
}

DataSink DataSink::intoVector(std::vector<std::uint8_t>& vector, std::uint64_t limit)
{
    DataSink s;
    s.m_vector = &vector;
    s.m_capacity = limit;
    vector.clear();
    return s;
}

std::span<std::uint8_t> DataSink::space(std::uint64_t announcedLeft)
{
    if (m_stored >= m_capacity)
        return {};
    std::uint64_t room = m_capacity - m_stored;
    if (m_buffer) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(room, SIZE_MAX));
        return {m_buffer + m_stored, n};
    }
    if (m_vector->size() <= m_stored) {
        std::uint64_t step = announcedLeft ? announcedLeft : kGrowthStep;
        // With 40 MiB announced and ample room, 16 MiB are added now and more once those are
        // filled.
        step = std::min({step, room, kMaxGrowth});
        m_vector->resize(static_cast<std::size_t>(m_stored + step));
    }
    return {m_vector->data() + m_stored, static_cast<std::size_t>(m_vector->size() - m_stored)};
}

void DataSink::commit(std::size_t n)
{
    m_stored += n;
    m_received += n;
}

void DataSink::reset()
{
    m_stored = 0;
    m_received = 0;
    if (m_vector)
        m_vector->clear();
}

void DataSink::finish()
{
    // Growth runs ahead of the stored bytes; without this the vector would keep unwritten zeros at
    // its end.
    if (m_vector)
        m_vector->resize(static_cast<std::size_t>(m_stored));
}

}  // namespace ktl
