/*
 * Keeps one TIFF directory as an array of entries in memory and moves it and its values to and
 * from a TIFF_Storage. An existing directory comes in through read(); a new one is built with
 * add(), and then write() sorts it, gives it a place and reserves blocks for values over 4 bytes.
 * m_offset separates the phases: while it is 0 entries can be added, afterwards the set is fixed
 * and in tag order. Changes to the entries themselves stay in memory until the next write().
 */
#include "imaging/TIFF_Subfile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "imaging/ImagingResult.h"
#include "imaging/TIFF_Entry.h"

using namespace imaging;

namespace {

constexpr std::uint16_t kGrowStep = 64;

bool isShortType(std::uint16_t type) { return type == 3 || type == 8; }
bool isLongType(std::uint16_t type) { return type == 4 || type == 9; }
bool isRationalType(std::uint16_t type) { return type == 5 || type == 10; }

}  // namespace

TIFF_Subfile::TIFF_Subfile(TIFF_Storage& storage)
    : m_storage(&storage), m_offset(0), m_count(0), m_capacity(0), m_entries(nullptr), m_nextIFDOffset(0)
{
}

TIFF_Subfile::~TIFF_Subfile() { delete[] m_entries; }

void TIFF_Subfile::clear()
{
    delete[] m_entries;
    m_entries = nullptr;
    m_offset = 0;
    m_count = 0;
    m_capacity = 0;
    m_nextIFDOffset = 0;
}

// The stable sort keeps entries with equal tags in their former order, so search() goes on finding
// the one that came first.
void TIFF_Subfile::sortEntries()
{
    std::stable_sort(m_entries, m_entries + m_count,
                     [](const TIFF_DirectoryEntry& a, const TIFF_DirectoryEntry& b) { return a.tag < b.tag; });
}

// The field has to be read by its type. The short 5 in a big-endian file is 00 05 00 00: read as
// two shorts it gives 5 and 0, but as a long it gives 0x00050000, whose first two bytes are 0 on a
// little-endian machine. Above 4 bytes the field is an offset, so the type no longer matters.
short TIFF_Subfile::readEntryField(TIFF_DirectoryEntry& entry)
{
    entry.value = 0;
    if (entry.byteSize() > 4)
        return m_storage->readLong(1, &entry.value);
    if (isShortType(entry.type))
        return m_storage->readShort(2, entry.shorts);
    if (isLongType(entry.type))
        return m_storage->readLong(1, &entry.value);
    return m_storage->readByte(4, entry.bytes);
}

short TIFF_Subfile::read(std::uint32_t offset)
{
    if (m_entries || m_count)
        return kWrongState;
    if (!m_storage->isOpen())
        return kWrongState;
    short rc = kOK;
    std::uint16_t count = 0;
    // The whole directory (count, entries and next offset) must lie inside the stream before anything is
    // allocated for it.
    if (!m_storage->holds(offset, 2) || m_storage->movePosition(offset) || m_storage->readShort(1, &count) ||
        count > kMaxEntries || !m_storage->holds(offset, 2 + 12ull * count + 4)) {
        clear();
        return kTiffStructure;
    }
    m_offset = offset;
    m_entries = new (std::nothrow) TIFF_DirectoryEntry[count ? count : 1];
    if (!m_entries) {
        clear();
        return kNoRoom;
    }
    m_capacity = count;
    for (std::uint16_t i = 0; i < count && !rc; ++i) {
        // Indexing by m_count rather than i lets the next entry reuse the slot of a dropped one:
        // with the second of three dropped, slots 0 and 1 end up filled.
        TIFF_DirectoryEntry& entry = m_entries[m_count];
        rc = m_storage->readShort(1, &entry.tag);
        if (!rc)
            rc = m_storage->readShort(1, &entry.type);
        if (!rc)
            rc = m_storage->readLong(1, &entry.count);
        if (rc)
            break;
        if (!TIFF_validType(entry.type)) {
            // An entry of an unknown type is passed over whole and dropped.
            rc = m_storage->movePosition(m_storage->position() + 4);
            continue;
        }
        rc = readEntryField(entry);
        if (!rc)
            ++m_count;
    }
    if (!rc)
        rc = m_storage->readLong(1, &m_nextIFDOffset);
    if (rc) {
        clear();
        return rc;
    }
    sortEntries();
    return kOK;
}

short TIFF_Subfile::writeEntryField(const TIFF_DirectoryEntry& entry)
{
    // Mirrors readEntryField: two shorts fill the field directly, while three shorts take 6 bytes
    // and leave a long offset there.
    if (entry.byteSize() <= 4 && isShortType(entry.type))
        return m_storage->writeShort(2, entry.shorts);
    if (entry.byteSize() > 4 || isLongType(entry.type))
        return m_storage->writeLong(1, &entry.value);
    return m_storage->writeByte(4, entry.bytes);
}

short TIFF_Subfile::write()
{
    if (!m_storage->isOpen())
        return kWrongState;
    std::uint32_t offset = m_offset;
    // The directory has no place yet. Reserving two bytes is enough to get an even offset at the
    // end of the stream; the writes below run on from there.
    if (offset == 0) {
        sortEntries();
        if (short rc = m_storage->allocate(2, offset))
            return rc;
    }
    short rc = m_storage->movePosition(offset);
    if (!rc)
        rc = m_storage->writeShort(1, &m_count);
    for (std::uint16_t i = 0; i < m_count && !rc; ++i) {
        const TIFF_DirectoryEntry& entry = m_entries[i];
        rc = m_storage->writeShort(1, &entry.tag);
        if (!rc)
            rc = m_storage->writeShort(1, &entry.type);
        if (!rc)
            rc = m_storage->writeLong(1, &entry.count);
        if (!rc)
            rc = writeEntryField(entry);
    }
    if (!rc)
        rc = m_storage->writeLong(1, &m_nextIFDOffset);
    if (rc)
        return rc;
    // Set before the blocks are reserved, so that after a failure below a repeated write() goes to
    // the same offset and reserves only the blocks still at 0.
    m_offset = offset;
    for (std::uint16_t i = 0; i < m_count; ++i) {
        TIFF_DirectoryEntry& entry = m_entries[i];
        // These entries have just gone out with 0 as their offset. Their blocks come after the
        // directory, and the new offsets are known in memory only.
        if (entry.value == 0 && entry.byteSize() >= 5) {
            if (entry.byteSize() > UINT32_MAX)
                return kNoRoom;
            if (short arc = m_storage->allocate(std::uint32_t(entry.byteSize()), entry.value))
                return arc;
        }
    }
    return kOK;
}

short TIFF_Subfile::setNextIFDOffset(std::uint32_t offset)
{
    m_nextIFDOffset = offset;
    if (m_offset == 0)
        return kOK;
    // In a directory laid out by write() the next offset follows the 2-byte count and the 12-byte
    // entries: at offset 8 with 10 entries it is at 8 + 2 + 120 = 130.
    if (short rc = m_storage->movePosition(std::uint32_t(m_offset + 2 + 12u * m_count)))
        return rc;
    return m_storage->writeLong(1, &offset);
}

short TIFF_Subfile::add(std::uint16_t tag, std::uint16_t type, std::uint32_t count)
{
    if (m_offset != 0)
        return kWrongState;
    if (search(tag))
        return kTagPresent;
    if (!TIFF_validType(type))
        return kTagType;
    if (count == 0)
        return kTagCount;
    // Growing moves the array, so entry pointers from search() or indexAt() must not be kept
    // across an add().
    if (m_count == m_capacity) {
        if (m_capacity + kGrowStep > kMaxEntries)
            return kNoRoom;
        auto* grown = new (std::nothrow) TIFF_DirectoryEntry[m_capacity + kGrowStep];
        if (!grown)
            return kNoRoom;
        if (m_count)
            std::memcpy(grown, m_entries, sizeof(TIFF_DirectoryEntry) * m_count);
        delete[] m_entries;
        m_entries = grown;
        m_capacity = std::uint16_t(m_capacity + kGrowStep);
    }
    TIFF_DirectoryEntry& entry = m_entries[m_count++];
    entry.tag = tag;
    entry.type = type;
    entry.count = count;
    // Zero marks that no block is reserved yet; write() and atPut() test for it.
    entry.value = 0;
    return kOK;
}

TIFF_DirectoryEntry* TIFF_Subfile::search(std::uint16_t tag) const
{
    // Tag order lets the scan stop early: among 256, 257 and 273 a search for 258 ends at 273.
    // Before m_offset is set the entries may be in order of adding, so the scan has to go on to
    // the end.
    const bool sorted = m_offset != 0;
    for (std::uint16_t i = 0; i < m_count; ++i) {
        if (m_entries[i].tag == tag)
            return &m_entries[i];
        if (sorted && m_entries[i].tag > tag)
            break;
    }
    return nullptr;
}

TIFF_DirectoryEntry* TIFF_Subfile::indexAt(std::uint16_t index) const
{
    return index < m_count ? &m_entries[index] : nullptr;
}

std::uint16_t TIFF_Subfile::typeAt(std::uint16_t tag) const
{
    const TIFF_DirectoryEntry* entry = search(tag);
    return entry ? entry->type : 0;
}

std::uint32_t TIFF_Subfile::countAt(std::uint16_t tag) const
{
    const TIFF_DirectoryEntry* entry = search(tag);
    return entry ? entry->count : 0;
}

std::uint32_t TIFF_Subfile::sizeAt(std::uint16_t tag) const
{
    const TIFF_DirectoryEntry* entry = search(tag);
    if (!entry)
        return 0;
    // Clamped rather than truncated: 0x40000000 longs are 2^32 bytes, which would otherwise come
    // out as 0.
    return std::uint32_t(std::min<std::uint64_t>(entry->byteSize(), UINT32_MAX));
}

bool TIFF_Subfile::valueInStream(const TIFF_DirectoryEntry& entry) const
{
    const std::uint64_t size = entry.byteSize();
    return size <= 4 || m_storage->holds(entry.value, size);
}

// out must have room for the full byteSize() of the entry. A value over 4 bytes is fetched from
// the stream, which moves the stream position even though the method is const.
short TIFF_Subfile::valueAt(std::uint16_t tag, void* out) const
{
    const TIFF_DirectoryEntry* entry = search(tag);
    if (!entry)
        return kTagAbsent;
    if (!TIFF_validType(entry->type))
        return kTagType;
    const std::uint64_t size = entry->byteSize();
    if (size <= 4) {
        if (size)
            std::memcpy(out, entry->bytes, size_t(size));
        return kOK;
    }
    if (!valueInStream(*entry))
        return kTiffParameter;
    if (short rc = m_storage->movePosition(entry->value))
        return rc;
    if (isShortType(entry->type))
        return m_storage->readShort(entry->count, static_cast<std::uint16_t*>(out));
    if (isLongType(entry->type))
        return m_storage->readLong(entry->count, static_cast<std::uint32_t*>(out));
    if (isRationalType(entry->type))
        return m_storage->readRational(entry->count, static_cast<TIFF_Rational*>(out));
    return m_storage->readByte(std::uint32_t(size), static_cast<std::uint8_t*>(out));
}

// out needs 4 bytes per value even for type 3, because the shorts are first read packed and then
// widened in place.
short TIFF_Subfile::intValueAt(std::uint16_t tag, void* out) const
{
    const TIFF_DirectoryEntry* entry = search(tag);
    if (!entry)
        return kTagAbsent;
    if (entry->type == 4)
        return valueAt(tag, out);
    if (entry->type != 3)
        return kTagType;
    if (short rc = valueAt(tag, out))
        return rc;
    // Widen from the last value to the first so that no value is overwritten before it is read.
    auto* bytes = static_cast<std::uint8_t*>(out);
    // With the values 7 and 9, the 9 moves from bytes 2-3 to bytes 4-7 before the 7 spreads over
    // bytes 0-3. The other way round, the 7 would wipe out the 9.
    for (std::uint32_t i = entry->count; i-- > 0;) {
        std::uint16_t v;
        std::memcpy(&v, bytes + 2 * std::size_t(i), 2);
        const std::uint32_t wide = v;
        std::memcpy(bytes + 4 * std::size_t(i), &wide, 4);
    }
    return kOK;
}

// A value of up to 4 bytes changes only the entry in memory. A larger one goes to its block in the
// stream at once, and the block is reserved here if the entry has none. value must supply
// byteSize() bytes.
short TIFF_Subfile::atPut(std::uint16_t tag, const void* value)
{
    TIFF_DirectoryEntry* entry = search(tag);
    if (!entry)
        return kTagAbsent;
    if (!TIFF_validType(entry->type))
        return kTagType;
    const std::uint64_t size = entry->byteSize();
    if (size <= 4) {
        if (size)
            std::memcpy(entry->bytes, value, size_t(size));
        return kOK;
    }
    if (size > UINT32_MAX)
        return kNoRoom;
    if (entry->value == 0)
        if (short rc = m_storage->allocate(std::uint32_t(size), entry->value))
            return rc;
    if (short rc = m_storage->movePosition(entry->value))
        return rc;
    if (isShortType(entry->type))
        return m_storage->writeShort(entry->count, static_cast<const std::uint16_t*>(value));
    if (isLongType(entry->type))
        return m_storage->writeLong(entry->count, static_cast<const std::uint32_t*>(value));
    if (isRationalType(entry->type))
        return m_storage->writeRational(entry->count, static_cast<const TIFF_Rational*>(value));
    return m_storage->writeByte(std::uint32_t(size), static_cast<const std::uint8_t*>(value));
}

short TIFF_Subfile::addEntries(const TIFF_Subfile& src)
{
    for (std::uint16_t i = 0; i < src.m_count; ++i) {
        const TIFF_DirectoryEntry& entry = src.m_entries[i];
        // Only tag, type and count are taken over; the values are left to copyFrom().
        if (!search(entry.tag))
            if (short rc = add(entry.tag, entry.type, entry.count))
                return rc;
    }
    return kOK;
}

short TIFF_Subfile::addEntries(const TIFF_Subfile& src, const TIFF_Entry* templates)
{
    if (!templates)
        return addEntries(src);
    for (const TIFF_Entry* t = templates; !t->terminator(); ++t) {
        const TIFF_DirectoryEntry* entry = src.search(t->tag);
        if (search(t->tag) || !entry)
            continue;
        // TIFF_AnyInteger accepts type 3 or 4, and add() below takes the source's actual type, so
        // that copyFrom() later finds equal types.
        const bool typeMatches = entry->type == t->baseType() ||
                                 (t->baseType() == TIFF_AnyInteger && (entry->type == 3 || entry->type == 4));
        if (!typeMatches)
            return kTagType;
        if (!t->variable() && entry->count != t->count)
            return kTagCount;
        if (short rc = add(t->tag, entry->type, entry->count))
            return rc;
    }
    return kOK;
}

// valueAt() delivers shorts, longs and rationals in machine order and atPut() stores them in the
// destination's order, so for these the two storages may differ in byte order. Entries that are
// absent here or differ in type or count are skipped without an error.
short TIFF_Subfile::copyFrom(const TIFF_Subfile& src)
{
    std::unique_ptr<std::uint8_t[]> scratch;
    std::uint64_t scratchSize = 0;
    for (std::uint16_t i = 0; i < src.m_count; ++i) {
        const TIFF_DirectoryEntry& from = src.m_entries[i];
        // valueAt reads the first entry of a tag: a later entry of the same tag (a malformed directory) would
        // be sized by one entry and read by another.
        if (!TIFF_validType(from.type) || src.search(from.tag) != &from)
            continue;
        const TIFF_DirectoryEntry* to = search(from.tag);
        if (!to || to->type != from.type || to->count != from.count)
            continue;
        // The source value must be readable before the scratch buffer grows to its size.
        if (!src.valueInStream(from))
            return kTiffParameter;
        const std::uint64_t size = std::max<std::uint64_t>(from.byteSize(), 4);
        // The buffer only grows: sizes of 6, 200 and 50 cause two allocations, and the 50 reuses
        // the 200.
        if (size > scratchSize) {
            scratch.reset(new (std::nothrow) std::uint8_t[size_t(size)]);
            if (!scratch)
                return kNoRoom;
            scratchSize = size;
        }
        if (short rc = src.valueAt(from.tag, scratch.get()))
            return rc;
        if (short rc = atPut(from.tag, scratch.get()))
            return rc;
    }
    return kOK;
}

// The order of the steps is fixed: add() works only until write() has set m_offset, and write()
// reserves the blocks that copyFrom() fills. Inline values arrive after the directory was written,
// so the caller has to call write() once more.
short TIFF_Subfile::copyEntries(const TIFF_Subfile& src, const TIFF_Entry* templates)
{
    if (short rc = addEntries(src, templates))
        return rc;
    if (short rc = write())
        return rc;
    return copyFrom(src);
}

short TIFF_Subfile::addAll(const TIFF_Entry* templates)
{
    // Tags already present keep their type and count, even where the template differs.
    for (const TIFF_Entry* t = templates; !t->terminator(); ++t)
        if (!search(t->tag))
            if (short rc = add(t->tag, t->baseType(), t->count))
                return rc;
    return kOK;
}

short TIFF_Subfile::putAll(const TIFF_Entry* templates)
{
    for (const TIFF_Entry* t = templates; !t->terminator(); ++t) {
        if (!t->value)
            continue;
        const TIFF_DirectoryEntry* entry = search(t->tag);
        if (!entry)
            return kTagAbsent;
        // A missing tag is an error, but a differing type or count just skips the template, since
        // its value would not have the size atPut() reads.
        if (entry->type == t->baseType() && entry->count == t->count)
            if (short rc = atPut(t->tag, t->value))
                return rc;
    }
    return kOK;
}

// For variable items count goes in as the capacity of the buffer and comes out as the number of
// values, so it has to be set again before the array is reused. After a failure, items handled
// earlier are already filled.
short TIFF_Subfile::getAll(TIFF_Entry* wanted, const TIFF_Entry* defaults) const
{
    for (TIFF_Entry* w = wanted; !w->terminator(); ++w) {
        if (!w->value)
            continue;
        if (w->baseType() > 12)
            return kBadArgument;
        void* out = const_cast<void*>(w->value);
        if (const TIFF_DirectoryEntry* entry = search(w->tag)) {
            if (w->variable()) {
                if (short rc = w->get(out, w->count, *this))
                    return rc;
                w->count = entry->count;
            } else if (short rc = w->get(out, *this)) {
                return rc;
            }
            continue;
        }
        if (!defaults) {
            // A count of 0 tells the caller that the tag was absent, for fixed items as well as
            // variable ones.
            w->count = 0;
            continue;
        }
        const TIFF_Entry* d = defaults;
        // The scan ends at the first default with a null value, so such an item has to close the
        // list.
        for (; d->value && d->tag != w->tag; ++d) {
        }
        if (!d->value)
            return kTagAbsent;
        if (d->baseType() != w->baseType())
            return kTagType;
        // A variable item with room for 8 accepts a default of 3 shorts: 6 bytes are copied and
        // count becomes 3. A fixed item needs the exact count.
        if (d->count > w->count || (!w->variable() && d->count != w->count))
            return kTagCount;
        std::memcpy(out, d->value, std::size_t(TIFF_typeSize(d->baseType())) * d->count);
        w->count = d->count;
    }
    return kOK;
}
