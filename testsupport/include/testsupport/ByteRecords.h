#pragma once
// Byte records for tests that hand a record to the camera simulator and read it back elsewhere: a pattern in
// which every byte differs from its neighbours, and the record as the simulator's set command writes an array.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

inline std::vector<std::uint8_t> bytePattern(std::size_t size, unsigned seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

// "1,2,3"
inline std::string arrayText(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    for (std::uint8_t b : bytes)
        text += (text.empty() ? "" : ",") + std::to_string(b);
    return text;
}

}  // namespace testsupport
