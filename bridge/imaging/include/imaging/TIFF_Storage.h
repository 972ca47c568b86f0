#pragma once
// A TIFF file on a byte stream: header, byte order, typed reads and writes with byte swapping, and allocation
// of space at the end of the stream. The library assumes a little-endian machine.
#include <cstdint>

#include "imaging/IO_Stream.h"

struct TIFF_Rational {
    std::uint32_t numerator;
    std::uint32_t denominator;
};

constexpr std::uint16_t TIFF_ByteOrderII = 0x4949;
constexpr std::uint16_t TIFF_ByteOrderMM = 0x4D4D;

bool is_little_endian();

// Bytes per value of each TIFF type; index 0 (any integer, in templates) holds 4. Types above 12 have no size.
std::uint32_t TIFF_typeSize(std::uint16_t type);
inline bool TIFF_validType(std::uint16_t type) { return type >= 1 && type <= 12; }

class TIFF_Storage {
public:
    explicit TIFF_Storage(IO_Stream& stream);

    short open();
    short createAs(std::uint16_t byteOrder);

    short readShort(std::uint32_t count, std::uint16_t* values);
    short readLong(std::uint32_t count, std::uint32_t* values);
    short readRational(std::uint32_t count, TIFF_Rational* values);
    short readByte(std::uint32_t count, std::uint8_t* values);
    short writeShort(std::uint32_t count, const std::uint16_t* values);
    short writeLong(std::uint32_t count, const std::uint32_t* values);
    short writeRational(std::uint32_t count, const TIFF_Rational* values);
    short writeByte(std::uint32_t count, const std::uint8_t* values);

    short allocate(std::uint32_t size, std::uint32_t& offset);
    short setFirstIFDOffset(std::uint32_t offset);

    short movePosition(std::uint32_t position) { return m_stream->movePosition(position); }
    std::uint32_t position() { return m_stream->position(); }
    short tail() { return m_stream->tail(); }
    std::uint32_t size() { return m_stream->size(); }

    static std::uint16_t machineByteOrder() { return TIFF_ByteOrderII; }
    std::uint16_t fileByteOrder() const { return m_fileByteOrder; }
    std::uint32_t firstIFDOffset() const { return m_firstIFDOffset; }
    bool isOpen() const { return m_fileByteOrder != 0; }
    bool swaps() const { return m_fileByteOrder != m_machineByteOrder; }
    IO_Stream& stream() { return *m_stream; }

    // True when count bytes at offset lie inside the stream (computed in 64 bits).
    bool holds(std::uint64_t offset, std::uint64_t count) { return offset <= size() && count <= size() - offset; }

private:
    IO_Stream* m_stream;
    std::uint16_t m_machineByteOrder;
    std::uint16_t m_fileByteOrder;
    std::uint32_t m_firstIFDOffset;
};
