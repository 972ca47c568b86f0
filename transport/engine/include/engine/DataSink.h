#pragma once
// Where the data phase from the device goes: straight into the caller's buffer (never past its size; the rest is
// counted and dropped) or into a growing vector bounded by a limit.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ktl {

class DataSink {
public:
    // The caller's buffer of capacity bytes.
    static DataSink intoBuffer(std::uint8_t* buffer, std::uint64_t capacity);
    // A vector that grows as data arrives, up to limit bytes.
    static DataSink intoVector(std::vector<std::uint8_t>& vector, std::uint64_t limit);

    // Room for the next bytes (empty once full); the device's announced length only sizes the vector's growth.
    std::span<std::uint8_t> space(std::uint64_t announcedLeft);
    void commit(std::size_t n);
    void drop(std::size_t n) { m_received += n; }
    void reset();
    // Shrinks a vector to what was stored.
    void finish();

    std::uint64_t stored() const { return m_stored; }
    std::uint64_t received() const { return m_received; }
    bool overflowed() const { return m_received > m_stored; }

private:
    DataSink() = default;
    std::uint8_t* m_buffer = nullptr;
    std::vector<std::uint8_t>* m_vector = nullptr;
    std::uint64_t m_capacity = 0;
    std::uint64_t m_stored = 0;
    std::uint64_t m_received = 0;
};

}  // namespace ktl
