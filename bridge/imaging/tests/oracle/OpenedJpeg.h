#pragma once
// A JPEG file held in memory with a stream and a marker reader on it, for the codec tests.
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/IO_Stream.h"
#include "imaging/JPEG_JIFReader.h"

struct OpenedJpeg {
    std::vector<std::uint8_t> bytes;
    std::uint32_t size;
    FileStream stream;
    JPEG_JIFReader reader{stream};
    explicit OpenedJpeg(std::vector<std::uint8_t> b) : bytes(std::move(b)), size(std::uint32_t(bytes.size()))
    {
        stream.open(bytes.data(), &size, false);
    }
};

// A 64-byte pixel-map record for 32-bit pixels at base with the given row bytes and bounds.
inline std::array<std::uint8_t, 64> pixMapRecord(std::uint8_t* base, std::uint16_t rowBytes, std::int16_t height,
                                                 std::int16_t width)
{
    std::array<std::uint8_t, 64> record{};
    std::memcpy(record.data(), &base, 8);
    std::memcpy(record.data() + 8, &rowBytes, 2);
    const std::int16_t bounds[4] = {0, 0, height, width};
    std::memcpy(record.data() + 10, bounds, 8);
    const std::uint16_t fields[4] = {16, 32, 3, 8};
    std::memcpy(record.data() + 36, fields, 8);
    return record;
}
