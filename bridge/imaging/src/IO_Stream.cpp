/*
 * Provides byte streams that share one interface through a table of functions: a window onto
 * another stream, and streams over a block of memory. Each concrete class passes its static table
 * to the base constructor, and the table's functions cast the stream back to their own class. A
 * block stream keeps a cursor, a size and a capacity; reads are bounded by the size and writes by
 * the capacity. FileStream works on a block given by the caller, while MemoStream allocates and
 * frees its own.
 */
#include "imaging/IO_Stream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "imaging/ImagingResult.h"

using namespace imaging;

namespace {

constexpr std::uint32_t kCopyBufferSize = 16384;

// True when count bytes starting at cursor lie within limit.
bool fits(std::uint32_t cursor, std::uint32_t count, std::uint32_t limit)
{
    // Subtracting avoids a sum that could wrap: with cursor 10 and count 0xFFFFFFFF, cursor +
    // count would be 9 and seem to fit. The first test keeps limit - cursor from going below zero.
    return cursor <= limit && count <= limit - cursor;
}

}  // namespace

short IO_Stream::copyTo(IO_Stream& dst)
{
    // Copies from the current position to the end. A cursor at or past the end gives a count of
    // zero instead of a wrapped difference.
    const std::uint32_t end = size();
    const std::uint32_t at = position();
    return copyTo(dst, at < end ? end - at : 0);
}

short IO_Stream::copyTo(IO_Stream& dst, std::uint32_t count)
{
    if (count == 0)
        return kOK;
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kCopyBufferSize]);
    if (!buffer)
        return kNoRoom;
    // Copies in pieces, so 40000 bytes go as 16384, 16384 and 7232. Both streams are used from
    // their current positions, and after an error the pieces already written remain in dst.
    while (count > 0) {
        const std::uint32_t n = std::min(count, kCopyBufferSize);
        if (short rc = readByte(n, buffer.get()))
            return rc;
        if (short rc = dst.writeByte(n, buffer.get()))
            return rc;
        count -= n;
    }
    return kOK;
}

// ---- IO_Substream

const IO_StreamProcs IO_Substream::myProcTable = {readByteProc,     writeByteProc, positionProc,
                                                  movePositionProc, sizeProc,      tailProc};

// The base is referenced, not owned, so it must outlive the substream. Constructing one does not
// move the base to the offset.
IO_Substream::IO_Substream(IO_Stream& base, std::uint32_t offset)
    : IO_Stream(&myProcTable), m_base(&base), m_offset(offset)
{
}

short IO_Substream::readByteProc(IO_Stream* s, std::uint32_t count, void* dst)
{
    // The substream has no cursor of its own: it reads where the base stands, and moving either
    // one moves both.
    return static_cast<IO_Substream*>(s)->m_base->readByte(count, dst);
}

short IO_Substream::writeByteProc(IO_Stream* s, std::uint32_t count, const void* src)
{
    return static_cast<IO_Substream*>(s)->m_base->writeByte(count, src);
}

std::uint32_t IO_Substream::positionProc(IO_Stream* s)
{
    auto* self = static_cast<IO_Substream*>(s);
    // With an offset of 100 and the base at 130, the position is 30. The base is expected to stand
    // at or after the offset.
    return self->m_base->position() - self->m_offset;
}

short IO_Substream::movePositionProc(IO_Stream* s, std::uint32_t position)
{
    auto* self = static_cast<IO_Substream*>(s);
    // A position past what a u32 cursor can hold lands at the very end, where every read fails.
    const std::uint64_t target = std::uint64_t(position) + self->m_offset;
    return self->m_base->movePosition(target > UINT32_MAX ? UINT32_MAX : std::uint32_t(target));
}

std::uint32_t IO_Substream::sizeProc(IO_Stream* s)
{
    auto* self = static_cast<IO_Substream*>(s);
    const std::uint32_t baseSize = self->m_base->size();
    // A base that ends before the offset gives an empty substream, not a wrapped size.
    return baseSize > self->m_offset ? baseSize - self->m_offset : 0;
}

// Both streams end at the same byte, so no offset is needed.
short IO_Substream::tailProc(IO_Stream* s) { return static_cast<IO_Substream*>(s)->m_base->tail(); }

// ---- IO_BlockStream

short IO_BlockStream::readByteProc(IO_Stream* s, std::uint32_t count, void* dst)
{
    auto* self = static_cast<IO_BlockStream*>(s);
    // A read is all or nothing: if the bytes are not all there, nothing is copied and the cursor
    // stays.
    if (!fits(self->m_cursor, count, self->m_size))
        return kBadArgument;
    // memcpy must not be given null pointers even for zero bytes, so an empty read skips it.
    if (count)
        std::memcpy(dst, self->m_block + self->m_cursor, count);
    self->m_cursor += count;
    return kOK;
}

short IO_BlockStream::writeByteProc(IO_Stream* s, std::uint32_t count, const void* src)
{
    auto* self = static_cast<IO_BlockStream*>(s);
    // Writing may go past the current size, up to the capacity; a write that does not fit changes
    // nothing.
    if (!fits(self->m_cursor, count, self->m_capacity))
        return kNoRoom;
    if (count)
        std::memcpy(self->m_block + self->m_cursor, src, count);
    self->m_cursor += count;
    // The size grows only when the write passes the old end. Writing 10 bytes at position 20 of
    // 100 leaves the size at 100, so earlier data can be patched in place.
    self->m_size = std::max(self->m_size, self->m_cursor);
    return kOK;
}

std::uint32_t IO_BlockStream::positionProc(IO_Stream* s) { return static_cast<IO_BlockStream*>(s)->m_cursor; }

short IO_BlockStream::movePositionProc(IO_Stream* s, std::uint32_t position)
{
    // Any position is accepted here; one out of range makes the next read or write fail in fits().
    static_cast<IO_BlockStream*>(s)->m_cursor = position;
    return kOK;
}

std::uint32_t IO_BlockStream::sizeProc(IO_Stream* s) { return static_cast<IO_BlockStream*>(s)->m_size; }

short IO_BlockStream::tailProc(IO_Stream* s)
{
    auto* self = static_cast<IO_BlockStream*>(s);
    self->m_cursor = self->m_size;
    return kOK;
}

// ---- FileStream

const IO_StreamProcs FileStream::myTable = {readByteProc,     writeByteProc, positionProc,
                                            movePositionProc, sizeProc,      tailProc};

FileStream::FileStream() : IO_BlockStream(&myTable) {}

short FileStream::open(void* block, void* sizePtr, bool create)
{
    // The block stays the caller's. sizePtr points to its 32-bit capacity, copied bytewise since a
    // void pointer promises no alignment. A created stream starts empty, while an opened one
    // treats the whole block as data.
    m_block = static_cast<std::uint8_t*>(block);
    std::memcpy(&m_capacity, sizePtr, sizeof m_capacity);
    m_cursor = 0;
    m_size = create ? 0 : m_capacity;
    return kOK;
}

void FileStream::close()
{
    // The block is not freed here. With a capacity and size of zero, no further byte can be read
    // or written.
    m_capacity = 0;
    m_cursor = 0;
    m_size = 0;
}

// ---- MemoStream

const IO_StreamProcs MemoStream::myProcTable = {readByteProc,     writeByteProc, positionProc,
                                                movePositionProc, sizeProc,      tailProc};

MemoStream::MemoStream() : IO_BlockStream(&myProcTable) {}

MemoStream::~MemoStream() { release(); }

short MemoStream::initialize(std::uint32_t capacity)
{
    // May be called again: the old block is freed and its data lost. A capacity of zero still
    // allocates one byte, so a null block means only that the allocation failed.
    delete[] m_block;
    m_block = new (std::nothrow) std::uint8_t[capacity ? capacity : 1];
    m_capacity = m_block ? capacity : 0;
    m_cursor = 0;
    m_size = 0;
    return m_block ? kOK : kNoRoom;
}

void MemoStream::release()
{
    delete[] m_block;
    m_block = nullptr;
    // With no block there is nothing to read or write: a stream used after release fails instead of touching
    // freed memory.
    m_capacity = 0;
    m_size = 0;
}

void MemoStream::empty()
{
    // The block and its capacity are kept, so the stream can be filled again without a new
    // allocation.
    m_cursor = 0;
    m_size = 0;
}

short MemoStream::from(std::uint32_t count, const std::uint8_t* src)
{
    // Cutting the data at the capacity would hand a shortened image to whoever reads the stream next.
    if (count > m_capacity)
        return kNoRoom;
    if (count)
        memcpy(m_block, src, count);
    // The new data replaces the old, and the cursor ends behind it, so a reader has to move back
    // to the start first.
    m_size = count;
    m_cursor = count;
    return kOK;
}

short MemoStream::to(std::uint32_t count, std::uint8_t* dst) const
{
    if (count > m_capacity)
        return kBadArgument;
    // Copies from the start of the block, wherever the cursor is, and does not move it.
    if (count)
        memcpy(dst, m_block, count);
    return kOK;
}

// Inside the class the unqualified name memcpy finds this member, so from() and to() go through
// here.
void MemoStream::memcpy(void* dst, const void* src, std::uint32_t count) { std::memcpy(dst, src, count); }
