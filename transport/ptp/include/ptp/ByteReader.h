#pragma once
// The one reader for bytes that come from the other side of a PTP link. Every read is checked against the bytes
// actually held; a failed read leaves the reader failed (ok() == false) and yields zeros, so a parser can read a
// whole record and test once at the end.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ptp {

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    explicit ByteReader(std::span<const std::uint8_t> bytes) : ByteReader(bytes.data(), bytes.size()) {}

    bool ok() const { return m_ok; }
    std::size_t remaining() const { return m_ok ? m_size - m_pos : 0; }
    std::size_t position() const { return m_pos; }

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::uint64_t u64();
    // Copies n raw bytes; fails (and copies nothing) when fewer remain.
    bool bytes(void* out, std::size_t n);
    std::span<const std::uint8_t> take(std::size_t n);
    bool skip(std::size_t n);

    // A PTP string (count byte, UTF-16LE units including the terminator) converted to UTF-8.
    std::string str();
    // A PTP array: u32 count, then elements. The count is checked against the remaining bytes before anything is
    // allocated.
    std::vector<std::uint16_t> u16Array();
    std::vector<std::uint32_t> u32Array();

    void fail() { m_ok = false; }
    // Checks that count elements of width bytes remain (failing the reader otherwise), so that a container for
    // them is never allocated from a count alone.
    bool needElements(std::uint64_t count, std::uint64_t width);

private:
    bool need(std::size_t n);
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

}  // namespace ptp
