#pragma once
// Little-endian writer for PTP datasets, containers and packets.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ptp {

class ByteWriter {
public:
    std::vector<std::uint8_t>& buffer() { return m_buf; }
    const std::vector<std::uint8_t>& buffer() const { return m_buf; }
    std::vector<std::uint8_t> take() { return std::move(m_buf); }
    std::size_t size() const { return m_buf.size(); }

    ByteWriter& u8(std::uint8_t v);
    ByteWriter& u16(std::uint16_t v);
    ByteWriter& u32(std::uint32_t v);
    ByteWriter& u64(std::uint64_t v);
    ByteWriter& bytes(std::span<const std::uint8_t> b);
    ByteWriter& bytes(const void* data, std::size_t n);
    // A PTP string from UTF-8 text; longer texts are cut to the 254 units that fit with the terminator.
    ByteWriter& str(const std::string& utf8);
    ByteWriter& u16Array(const std::vector<std::uint16_t>& v);
    ByteWriter& u32Array(const std::vector<std::uint32_t>& v);
    // Overwrites a u32 written earlier (lengths known only at the end).
    void patchU32(std::size_t offset, std::uint32_t v);

private:
    std::vector<std::uint8_t> m_buf;
};

}  // namespace ptp
