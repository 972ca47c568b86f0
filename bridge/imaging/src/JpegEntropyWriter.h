#pragma once
// The bit writer of the vectorised block coder. It takes over the pending bits of a JPEG_WriteBitStream and keeps
// up to 64 of them in one register across any number of blocks, so that bytes leave for the stream's buffer eight
// at a time and a symbol costs one test of the room left; release hands the state back in the stream's own form
// (whole bytes stored, fewer than 8 bits pending). The bytes are those JPEG_WriteBitStream::put writes: a 0xFF is
// followed by a stuffed zero, and the buffer goes to the stream only when it is full and another byte comes.
#include <cstdint>
#include <cstring>

#include "imaging/ImagingResult.h"
#include "imaging/JPEG_Encoder.h"

namespace imaging::jpeg {

class EntropyWriter {
public:
    explicit EntropyWriter(JPEG_WriteBitStream& bits) : m_bits(bits) { acquire(); }
    ~EntropyWriter() { release(); }
    EntropyWriter(const EntropyWriter&) = delete;
    EntropyWriter& operator=(const EntropyWriter&) = delete;

    // Takes the stream's pending bits (after a release, once others have written to the stream).
    void acquire();
    // Stores the whole bytes and leaves the rest pending in the stream: the first store failure, or 0. After a
    // failure nothing more may be put.
    short release();

    JPEG_WriteBitStream& stream() { return m_bits; }

    // The register and its count, which a coder keeps in its own registers over its loop: loaded, put to, and
    // saved back before anything else uses the writer.
    struct Register {
        std::uint64_t acc;
        int count;
    };
    Register load() const { return {m_acc, m_count}; }
    void save(Register r)
    {
        m_acc = r.acc;
        m_count = r.count;
    }
    // Appends the low length bits of word, 1 to 32 of them; word holds no bits above them.
    short put(Register& r, std::uint64_t word, int length)
    {
        if (r.count + length <= 64) {
            r.acc = r.acc << length | word;
            r.count += length;
            return kOK;
        }
        // More than 32 bits are pending, so that fewer than 32 of word complete the 64 that leave.
        const int fits = 64 - r.count, rest = length - fits;
        const std::uint64_t bytes = r.acc << fits | word >> rest;
        r.acc = word;
        r.count = rest;
        const bool hasFF = ((~bytes - 0x0101010101010101ull) & bytes & 0x8080808080808080ull) != 0;
        if (!hasFF && m_bits.m_buffer && m_bits.m_fill + 8 <= m_bits.m_capacity) {
            const std::uint64_t bigEndian = __builtin_bswap64(bytes);
            std::memcpy(m_bits.m_buffer + m_bits.m_fill, &bigEndian, 8);
            m_bits.m_fill += 8;
            return kOK;
        }
        return storeBytes(bytes, 8);
    }

private:
    // Stores the first n bytes of bytes, from the top, one by one: a 0xFF with its stuffed zero, the buffer
    // written to the stream when full. After a failure the scan is abandoned: nothing is handed back.
    short storeBytes(std::uint64_t bytes, int n);

    JPEG_WriteBitStream& m_bits;
    bool m_held = false;
    std::uint64_t m_acc = 0;  // the pending bits, the low m_count of it; the bits above are not used
    int m_count = 0;
};

}  // namespace imaging::jpeg
