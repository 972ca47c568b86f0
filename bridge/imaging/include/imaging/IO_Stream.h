#pragma once
// Byte streams with a cursor. Every reader and writer of the library works on one of these, never on a file.
// A stream dispatches through the procedure table of its kind (no virtual functions): the first member of every
// stream is a pointer to that table.
#include <cstdint>

class IO_Stream;

struct IO_StreamProcs {
    short (*readByte)(IO_Stream* stream, std::uint32_t count, void* dst);
    short (*writeByte)(IO_Stream* stream, std::uint32_t count, const void* src);
    std::uint32_t (*position)(IO_Stream* stream);
    short (*movePosition)(IO_Stream* stream, std::uint32_t position);
    std::uint32_t (*size)(IO_Stream* stream);
    short (*tail)(IO_Stream* stream);
};

class IO_Stream {
public:
    short readByte(std::uint32_t count, void* dst) { return m_procs->readByte(this, count, dst); }
    short writeByte(std::uint32_t count, const void* src) { return m_procs->writeByte(this, count, src); }
    std::uint32_t position() { return m_procs->position(this); }
    short movePosition(std::uint32_t position) { return m_procs->movePosition(this, position); }
    std::uint32_t size() { return m_procs->size(this); }
    short tail() { return m_procs->tail(this); }

    // Copies the rest of this stream (size - position bytes) to dst.
    short copyTo(IO_Stream& dst);
    // Copies count bytes from the cursor to dst through one 16 KiB buffer.
    short copyTo(IO_Stream& dst, std::uint32_t count);

protected:
    explicit IO_Stream(const IO_StreamProcs* procs) : m_procs(procs) {}
    ~IO_Stream() = default;
    IO_Stream(const IO_Stream&) = default;
    IO_Stream& operator=(const IO_Stream&) = default;

    const IO_StreamProcs* m_procs;
};

// A window on another stream from byte `offset` of the base to the base's end. The cursor is the base's.
class IO_Substream : public IO_Stream {
public:
    IO_Substream(IO_Stream& base, std::uint32_t offset);

    // Where the window starts in the base stream.
    std::uint32_t offset() const { return m_offset; }
    IO_Stream& base() const { return *m_base; }

    static const IO_StreamProcs myProcTable;

private:
    static short readByteProc(IO_Stream* s, std::uint32_t count, void* dst);
    static short writeByteProc(IO_Stream* s, std::uint32_t count, const void* src);
    static std::uint32_t positionProc(IO_Stream* s);
    static short movePositionProc(IO_Stream* s, std::uint32_t position);
    static std::uint32_t sizeProc(IO_Stream* s);
    static short tailProc(IO_Stream* s);

    IO_Stream* m_base;
    std::uint32_t m_offset;
};

// The common ground of the two streams over a memory block: fields block, capacity, cursor and size, and the
// procedures over them. Reads stay below the size and writes below the capacity: a read past the size gives
// 1000 and a write past the capacity 1002, with the stream unchanged. The cursor may be set anywhere.
class IO_BlockStream : public IO_Stream {
public:
    static short readByteProc(IO_Stream* s, std::uint32_t count, void* dst);
    static short writeByteProc(IO_Stream* s, std::uint32_t count, const void* src);
    static std::uint32_t positionProc(IO_Stream* s);
    static short movePositionProc(IO_Stream* s, std::uint32_t position);
    static std::uint32_t sizeProc(IO_Stream* s);
    static short tailProc(IO_Stream* s);

protected:
    explicit IO_BlockStream(const IO_StreamProcs* procs)
        : IO_Stream(procs), m_block(nullptr), m_capacity(0), m_cursor(0), m_size(0)
    {
    }

    std::uint8_t* m_block;
    std::uint32_t m_capacity;
    std::uint32_t m_cursor;
    std::uint32_t m_size;
};

// A stream over a memory block that the caller owns; it never frees the block.
class FileStream : public IO_BlockStream {
public:
    FileStream();

    // sizePtr points to the block's u32 byte count; with create the stream starts empty, else it holds the block.
    short open(void* block, void* sizePtr, bool create);
    void close();

    static const IO_StreamProcs myTable;
};

// A stream over a block that the stream owns (allocated with array new).
class MemoStream : public IO_BlockStream {
public:
    MemoStream();
    ~MemoStream();
    MemoStream(const MemoStream&) = delete;
    MemoStream& operator=(const MemoStream&) = delete;

    short initialize(std::uint32_t capacity);  // 1002 when the block cannot be allocated
    void release();
    void empty();
    // Copies count bytes into the start of the block; size and cursor := count. More than the capacity gives
    // 1002 with the stream unchanged.
    short from(std::uint32_t count, const std::uint8_t* src);
    // Copies the first count bytes of the block to dst, whatever the cursor; more than the capacity gives 1000.
    short to(std::uint32_t count, std::uint8_t* dst) const;
    static void memcpy(void* dst, const void* src, std::uint32_t count);

    std::uint32_t capacity() const { return m_capacity; }
    const std::uint8_t* block() const { return m_block; }

    static const IO_StreamProcs myProcTable;
};
