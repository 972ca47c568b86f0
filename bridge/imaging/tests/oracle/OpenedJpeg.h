#pragma once
// A JPEG file held in memory with a stream and a marker reader on it, for the codec tests.
#include <cstdint>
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
