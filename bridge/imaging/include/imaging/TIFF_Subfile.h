#pragma once
// One image file directory (IFD) of a TIFF storage, its entries held in memory. Values larger than 4 bytes are
// read on demand from the stream, and only when they lie inside it.
#include <cstdint>

#include "imaging/TIFF_Storage.h"

struct TIFF_Entry;

// The 12-byte layout of a directory entry. The value field holds the value itself when the entry's size is at
// most 4 (SHORT/SSHORT as two u16 and LONG/SLONG as one u32 in machine order, other types as the 4 bytes in
// stream order), else the offset of the value in the stream.
struct TIFF_DirectoryEntry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    union {
        std::uint8_t bytes[4];
        std::uint16_t shorts[2];
        std::uint32_t value;
    };

    // type size x count, in 64 bits (0 for an invalid type).
    std::uint64_t byteSize() const { return std::uint64_t(TIFF_typeSize(TIFF_validType(type) ? type : 13)) * count; }
};
static_assert(sizeof(TIFF_DirectoryEntry) == 12);

class TIFF_Subfile {
public:
    static constexpr std::uint16_t kMaxEntries = 2048;

    explicit TIFF_Subfile(TIFF_Storage& storage);
    ~TIFF_Subfile();
    TIFF_Subfile(const TIFF_Subfile&) = delete;
    TIFF_Subfile& operator=(const TIFF_Subfile&) = delete;

    short read(std::uint32_t offset);
    short write();
    short setNextIFDOffset(std::uint32_t offset);
    short add(std::uint16_t tag, std::uint16_t type, std::uint32_t count);

    TIFF_DirectoryEntry* search(std::uint16_t tag) const;
    TIFF_DirectoryEntry* indexAt(std::uint16_t index) const;
    std::uint16_t typeAt(std::uint16_t tag) const;
    std::uint32_t countAt(std::uint16_t tag) const;
    // type size x count; 0 when absent or of an invalid type; UINT32_MAX when the product does not fit.
    std::uint32_t sizeAt(std::uint16_t tag) const;

    // Reads the whole value into out (type size x count bytes). 1202 when the value lies outside the stream.
    short valueAt(std::uint16_t tag, void* out) const;
    // A LONG as valueAt; SHORT values widened to u32 in place (out holds 4 x count bytes).
    short intValueAt(std::uint16_t tag, void* out) const;
    short atPut(std::uint16_t tag, const void* value);

    short addEntries(const TIFF_Subfile& src);
    short addEntries(const TIFF_Subfile& src, const TIFF_Entry* templates);
    short copyFrom(const TIFF_Subfile& src);
    short copyEntries(const TIFF_Subfile& src, const TIFF_Entry* templates);
    short addAll(const TIFF_Entry* templates);
    short putAll(const TIFF_Entry* templates);
    short getAll(TIFF_Entry* wanted, const TIFF_Entry* defaults) const;

    // True when the entry's value is held in its value field or lies wholly inside the stream.
    bool valueInStream(const TIFF_DirectoryEntry& entry) const;

    std::uint32_t offset() const { return m_offset; }
    std::uint16_t count() const { return m_count; }
    std::uint32_t nextIFDOffset() const { return m_nextIFDOffset; }
    TIFF_Storage& storage() const { return *m_storage; }

private:
    void clear();
    void sortEntries();
    short readEntryField(TIFF_DirectoryEntry& entry);
    short writeEntryField(const TIFF_DirectoryEntry& entry);

    TIFF_Storage* m_storage;
    std::uint32_t m_offset;
    std::uint16_t m_count;
    std::uint16_t m_capacity;
    TIFF_DirectoryEntry* m_entries;
    std::uint32_t m_nextIFDOffset;
};
