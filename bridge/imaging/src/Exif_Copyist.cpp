/*
 * Copies the Exif directories, thumbnail and image data of an opened reader into a new stream,
 * either as plain TIFF or inside the APP1 segment of a JPEG. A copyist is opened on a reader,
 * copies directories, thumbnail and image in that order, and is then closed, which flushes the
 * directories. Directories are placed first and the offsets that refer to them are patched in
 * afterwards, because an offset is known only once its target has been written. The last class
 * instead builds its directories from fixed tag tables while it finishes APP1, and puts registered
 * APP2 segments in place of the source's.
 */
#include "imaging/Exif_Copyist.h"

#include <cstring>
#include <memory>
#include <new>

#include "JpegTables.h"
#include "imaging/ExifEntries.h"
#include "imaging/ImagingResult.h"

using namespace imaging;

namespace {

constexpr std::uint16_t kShort = 3, kLong = 4, kRational = 5, kUndefined = 7;
constexpr std::uint16_t kStripOffsets = 273, kStripByteCounts = 279;
constexpr std::uint32_t kMaxThumbnail = 65535;
// The two-byte length field of a JPEG segment holds no more than this, and the length counts its
// own two bytes.
constexpr std::uint32_t kMaxSegment = 65535;
using jpeg::kAPP2, jpeg::kSOS;

bool holds(const TIFF_Subfile* dir) { return Exif_Writer::holdsTags(dir); }

// A one-row pointer template (LONG, count 1) for tag.
short addPointer(TIFF_Subfile& dir, std::uint16_t tag)
{
    // The null value only reserves the row. The real offset is put in by putLong after the
    // directory it points at has been placed.
    const TIFF_Entry row = {tag, kLong, 1, nullptr};
    return row.add(dir);
}

// The tag must be a LONG of count 1, because atPut gets the address of a single 32-bit value.
short putLong(TIFF_Subfile& dir, std::uint16_t tag, std::uint32_t value) { return dir.atPut(tag, &value); }

// The source's directory copied into own through the template when it holds tags; otherwise own is written
// when it holds tags (or always, with writeEmpty). The pointer tag of `from` then points at it.
short copyOrWrite(TIFF_Subfile& own, const TIFF_Subfile* source, const TIFF_Entry* templates, TIFF_Subfile& from,
                  std::uint16_t pointer, bool writeEmpty)
{
    short rc = kOK;
    // The source's directory wins over tags the caller put into own. When neither has tags and
    // writeEmpty is false, nothing is written and the pointer in from stays as it was.
    if (holds(source))
        rc = own.copyEntries(*source, templates);
    else if (holds(&own) || writeEmpty)
        rc = own.write();
    else
        return kOK;
    // A missing pointer row is no error: the directory is then written without a link from its
    // parent.
    if (!rc && from.search(pointer))
        rc = putLong(from, pointer, own.offset());
    return rc;
}

// IFD0, the Exif IFD and the interoperability and GPS directories of the source, with the copyist's own tags.
short copyDirectories(Exif_Writer& w, const Exif_Reader& source, const TIFF_Entry* ifd0Template, TIFF_Storage& storage)
{
    TIFF_Subfile& ifd0 = *w.ifd0();
    TIFF_Subfile& exif = *w.exifIFD();
    short rc = kOK;
    // Pointer rows go in before either directory is copied or written, so that they are part of
    // the entry tables when those are placed. Their offsets follow further down.
    if (holds(w.interoperabilityIFD()) || holds(source.interoperabilityIFD()))
        rc = addPointer(exif, ExifTag::InteroperabilityIFDPointer);
    if (!rc && (holds(w.gpsIFD()) || holds(source.gpsIFD())))
        rc = addPointer(ifd0, ExifTag::GPSIFDPointer);
    if (!rc && source.ifd0())
        rc = ifd0.copyEntries(*source.ifd0(), ifd0Template);
    else if (!rc)
        rc = ifd0.write();
    // The TIFF header can name IFD0 only now that IFD0 has an offset.
    if (!rc)
        rc = storage.setFirstIFDOffset(ifd0.offset());
    if (!rc && !ifd0.search(ExifTag::ExifIFDPointer))
        rc = kWrongState;  // the source's IFD0 had no Exif pointer and IFD0 is placed
    if (!rc)
        rc = source.exifIFD() ? exif.copyEntries(*source.exifIFD(), Exif_ExifIFDEntries) : exif.write();
    // The copy carries the ExifVersion row of its template: a source without the tag gets the library's
    // version, as every writer writes it, not a value of zeros.
    const bool sourceVersion = source.exifIFD() && source.exifIFD()->search(ExifTag::ExifVersion);
    if (!rc && !sourceVersion && exif.search(ExifTag::ExifVersion))
        rc = exif.atPut(ExifTag::ExifVersion, Exif_Version);
    // The Exif IFD is written after IFD0, so its offset is patched into the pointer row that the
    // check above made sure of.
    if (!rc)
        rc = putLong(ifd0, ExifTag::ExifIFDPointer, exif.offset());
    if (!rc)
        rc = copyOrWrite(*w.interoperabilityIFD(), source.interoperabilityIFD(), Exif_InterOperabilityIFDEntries, exif,
                         ExifTag::InteroperabilityIFDPointer, false);
    if (!rc)
        rc = copyOrWrite(*w.gpsIFD(), source.gpsIFD(), GPS_Entries, ifd0, ExifTag::GPSIFDPointer, false);
    return rc;
}

// The pointer tags of IFD1 for the thumbnail's own Exif and GPS directories (the copyist's or the source's).
short addThumbnailPointers(Exif_Writer& w, const Exif_Reader& source)
{
    // Must run before IFD1 is copied, for the same reason as the pointer rows in copyDirectories.
    // A row is added if either side has tags for that directory.
    short rc = kOK;
    if (holds(w.ifd1ExifIFD()) || holds(source.ifd1ExifIFD()))
        rc = addPointer(*w.ifd1(), ExifTag::ExifIFDPointer);
    if (!rc && (holds(w.ifd1GpsIFD()) || holds(source.ifd1GpsIFD())))
        rc = addPointer(*w.ifd1(), ExifTag::GPSIFDPointer);
    return rc;
}

short copyThumbnailDirectories(Exif_Writer& w, const Exif_Reader& source)
{
    // Needs an IFD1 that is already placed, since the new offsets are patched into it. With
    // writeEmpty set, a directory without tags is written too, but it is linked only if
    // addThumbnailPointers added its row.
    short rc = copyOrWrite(*w.ifd1ExifIFD(), source.ifd1ExifIFD(), Exif_ExifIFDEntries, *w.ifd1(),
                           ExifTag::ExifIFDPointer, true);
    if (!rc)
        rc = copyOrWrite(*w.ifd1GpsIFD(), source.ifd1GpsIFD(), GPS_Entries, *w.ifd1(), ExifTag::GPSIFDPointer, true);
    return rc;
}

// The strip form of a thumbnail: IFD1 through the uncompressed template, its strips, the link from IFD0.
short copyStripThumbnail(Exif_Writer& w, const Exif_Reader& source)
{
    // IFD1 comes first because TIFF_Copyist looks up the strip tags in the destination. The link
    // from IFD0 comes last, so a failed strip copy leaves no chain to a half-filled IFD1.
    short rc = w.ifd1()->copyEntries(*source.ifd1(), Exif_UncompYCCEntries);
    if (!rc)
        rc = TIFF_Copyist(*source.ifd1(), *w.ifd1()).copy();
    if (!rc)
        rc = w.ifd0()->setNextIFDOffset(w.ifd1()->offset());
    return rc;
}

// The JPEG thumbnail's offset and length in the source: LONG, count 1 each.
short thumbnailExtent(const TIFF_Subfile& ifd1, std::uint32_t& offset, std::uint32_t& length, short wrongType,
                      short wrongCount)
{
    // Callers have already found both tags, which is what lets e be dereferenced here. They also
    // pass the result codes: the plain JPEG copyist reports kTiffParameter for both cases, the
    // extended one tells type and count apart.
    for (std::uint16_t tag : {ExifTag::JPEGInterchangeFormat, ExifTag::JPEGInterchangeFormatLength}) {
        const TIFF_DirectoryEntry* e = ifd1.search(tag);
        if (e->type != kLong)
            return wrongType;
        if (e->count != 1)
            return wrongCount;
    }
    offset = ifd1.search(ExifTag::JPEGInterchangeFormat)->value;
    length = ifd1.search(ExifTag::JPEGInterchangeFormatLength)->value;
    if (offset == 0)
        return kUnsupported;
    // A length of 65535 still passes and 65536 is refused. This limits the thumbnail alone;
    // whether the whole segment fits is decided in closeAPP1.
    if (length > kMaxThumbnail)
        return kThumbnailTooLong;
    return kOK;
}

// Appends the source's JPEG thumbnail (offset counted from the source's TIFF header) to the copy's TIFF data;
// newOffset counts from the copy's TIFF header.
short copyThumbnailBytes(const TIFF_Subfile& sourceIFD1, TIFF_Storage& destination, std::uint32_t offset,
                         std::uint32_t length, std::uint32_t& newOffset)
{
    TIFF_Storage& from = sourceIFD1.storage();
    // The range is checked before the destination is touched, so an extent outside the source's
    // data appends nothing.
    if (!from.holds(offset, length))
        return kTiffParameter;
    if (short rc = destination.tail())
        return rc;
    newOffset = destination.position();
    // The source position is put back whether or not the copy succeeds, so other users of the
    // reader's stream find it where they left it.
    const std::uint32_t saved = from.position();
    short rc = from.movePosition(offset);
    if (!rc)
        rc = from.stream().copyTo(destination.stream(), length);
    from.movePosition(saved);
    return rc;
}

// JPEG markers and lengths have the high byte first, whatever the byte order of the TIFF data:
// 0x12, 0x34 gives 0x1234.
std::uint16_t bigEndian16(const std::uint8_t* p) { return std::uint16_t(p[0] << 8 | p[1]); }

}  // namespace

// ---- TIFF_Copyist

short TIFF_Copyist::copy() const
{
    // Both directories must already hold the two strip tags. A gap in the destination is the
    // caller's wrong order of calls (kWrongState), while a gap in the source is a property of the
    // file (kTagAbsent).
    const TIFF_DirectoryEntry* dstOffsets = m_destination->search(kStripOffsets);
    const TIFF_DirectoryEntry* dstCounts = m_destination->search(kStripByteCounts);
    if (!dstOffsets || !dstCounts)
        return kWrongState;
    const TIFF_DirectoryEntry* srcOffsets = m_source->search(kStripOffsets);
    const TIFF_DirectoryEntry* srcCounts = m_source->search(kStripByteCounts);
    if (!srcOffsets || !srcCounts)
        return kTagAbsent;
    const std::uint32_t n = srcOffsets->count;
    // One index runs through all four tables, so their counts have to agree before any array is
    // sized from n.
    if (n != dstOffsets->count || n != dstCounts->count || n != srcCounts->count)
        return kTagCount;
    // The source tables are read only when they lie in the source's data.
    if (!m_source->valueInStream(*srcOffsets) || !m_source->valueInStream(*srcCounts))
        return kTiffParameter;
    // At least one element is allocated, so a count of zero takes the same path: the loops do
    // nothing and empty tables are stored.
    std::unique_ptr<std::uint32_t[]> offsets(new (std::nothrow) std::uint32_t[n ? n : 1]);
    std::unique_ptr<std::uint32_t[]> counts(new (std::nothrow) std::uint32_t[n ? n : 1]);
    if (!offsets || !counts)
        return kNoRoom;
    // intValueAt widens SHORT entries to 32 bits, so both arrays can be 32-bit whatever type the
    // source uses.
    short rc = m_source->intValueAt(kStripOffsets, offsets.get());
    if (!rc)
        rc = m_source->intValueAt(kStripByteCounts, counts.get());
    if (rc)
        return rc;
    TIFF_Storage& from = m_source->storage();
    TIFF_Storage& to = m_destination->storage();
    if ((rc = to.tail()))
        return rc;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!from.holds(offsets[i], counts[i]))
            return kTiffParameter;
        if ((rc = from.movePosition(offsets[i])) || (rc = from.stream().copyTo(to.stream(), counts[i])))
            return rc;
        // After the copy the position is at the end of the strip, so its start is that minus the
        // byte count: a strip of 500 bytes ending at 8500 is stored as 8000. The source offset is
        // no longer needed and is overwritten in place.
        offsets[i] = to.position() - counts[i];
    }
    // Writes a table back in the type of the destination's entry. The values are 32-bit here, so a
    // SHORT entry needs a narrowed array of its own.
    const auto store = [&](std::uint16_t tag, const TIFF_DirectoryEntry& entry, std::uint32_t* values) -> short {
        if (entry.type != kShort)
            return m_destination->atPut(tag, values);
        std::unique_ptr<std::uint16_t[]> shorts(new (std::nothrow) std::uint16_t[n ? n : 1]);
        if (!shorts)
            return kNoRoom;
        for (std::uint32_t i = 0; i < n; ++i) {
            // An offset of 70000 does not fit a SHORT entry. It fails here instead of wrapping
            // round to 4464.
            if (values[i] > 0xFFFF)
                return kTiffParameter;
            shorts[i] = std::uint16_t(values[i]);
        }
        return m_destination->atPut(tag, shorts.get());
    };
    rc = store(kStripOffsets, *dstOffsets, offsets.get());
    if (!rc)
        rc = store(kStripByteCounts, *dstCounts, counts.get());
    return rc;
}

// ---- Exif_UncompCopyist

Exif_UncompCopyist::Exif_UncompCopyist(IO_Stream& destination)
    : Exif_Writer(destination), m_source(nullptr), m_storage(destination)
{
}

// A copyist that is still open is closed here so that its directories reach the stream. The result
// code is lost in this case, so callers who need it call close() themselves.
Exif_UncompCopyist::~Exif_UncompCopyist()
{
    if (m_source)
        close();
}

// m_source doubles as the open flag and is set only after every step has succeeded. The reader is
// borrowed, not owned, and has to stay open while the copy methods run.
short Exif_UncompCopyist::openOn(Exif_UncompReader& reader)
{
    if (m_source)
        return kWrongState;
    if (!reader.ifd0())
        return kWrongState;
    short rc = initializeSubfiles(m_storage);
    if (!rc)
        rc = m_storage.createAs(reader.byteOrder());
    if (rc) {
        // Undoes the partial setup and starts with a fresh storage on the same stream, so openOn
        // can be called again after a failure.
        releaseSubfiles();
        m_storage = TIFF_Storage(*m_stream);
        return rc;
    }
    m_source = &reader;
    return kOK;
}

short Exif_UncompCopyist::close()
{
    if (!m_source)
        return kWrongState;
    // The flush needs the directories and the storage, so both are released only afterwards. The
    // copyist returns to its unopened state even when the flush fails.
    const short rc = flushSubfiles();
    releaseSubfiles();
    m_storage = TIFF_Storage(*m_stream);
    m_source = nullptr;
    return rc;
}

short Exif_UncompCopyist::copySubfiles()
{
    if (!m_source)
        return kWrongState;
    return copyDirectories(*this, *m_source, Exif_UncompYCCEntries, m_storage);
}

short Exif_UncompCopyist::copyThumbnail()
{
    if (!m_source)
        return kWrongState;
    const TIFF_Subfile* ifd1 = m_source->ifd1();
    // A source without IFD1 counts as success. So does an IFD1 without strip tags, since this
    // class copies only the strip form.
    if (!ifd1)
        return kOK;
    short rc = addThumbnailPointers(*this, *m_source);
    if (!rc && ifd1->search(kStripOffsets) && ifd1->search(kStripByteCounts)) {
        rc = copyStripThumbnail(*this, *m_source);
        if (!rc)
            rc = copyThumbnailDirectories(*this, *m_source);
    }
    return rc;
}

short Exif_UncompCopyist::copyImage()
{
    if (!m_source)
        return kWrongState;
    // copySubfiles normally comes first, because it gives the copy's IFD0 the strip tags whose
    // tables are filled in here. Without those tags the result is kWrongState.
    return TIFF_Copyist(*m_source->ifd0(), *m_ifd0).copy();
}

// ---- Exif_CompCopyist

Exif_CompCopyist::Exif_CompCopyist(IO_Stream& destination) : Exif_Writer(destination), m_source(nullptr) {}

Exif_CompCopyist::~Exif_CompCopyist()
{
    if (m_source)
        close();
    release();
}

void Exif_CompCopyist::release()
{
    // Goes backwards through the chain of dependence: the directories use the storage, and the
    // storage uses the window.
    releaseSubfiles();
    m_storage.reset();
    m_window.reset();
}

short Exif_CompCopyist::openOn(Exif_CompReader& reader)
{
    if (m_source)
        return kWrongState;
    const std::uint32_t t = reader.tiffHeaderPosition();
    // Twelve bytes is the least that can precede the TIFF header: the start marker (2), the APP1
    // marker (2), its length (2) and the Exif identifier (6).
    if (!reader.ifd0() || t < 12)
        return kWrongState;
    IO_Stream& source = reader.stream();
    short rc = source.movePosition(0);
    if (!rc)
        rc = m_stream->movePosition(0);
    // Takes over everything before the TIFF header, so the header lies at the same position t in
    // both files. The APP1 length copied along is still the source's and is replaced in
    // finishAPP1.
    if (!rc)
        rc = source.copyTo(*m_stream, t);
    if (!rc) {
        // The window begins at t, so offset 0 of the storage is the TIFF header and offsets need
        // no correction.
        m_window.reset(new (std::nothrow) IO_Substream(*m_stream, t));
        if (m_window)
            m_storage.reset(new (std::nothrow) TIFF_Storage(*m_window));
        // The storage is created only when the window exists, so this one test covers both
        // allocations.
        if (!m_storage)
            rc = kNoRoom;
    }
    if (!rc)
        rc = initializeSubfiles(*m_storage);
    if (!rc)
        rc = m_storage->createAs(reader.byteOrder());
    if (rc) {
        release();
        return rc;
    }
    m_source = &reader;
    return kOK;
}

short Exif_CompCopyist::close()
{
    if (!m_source)
        return kWrongState;
    const short rc = flushSubfiles();
    release();
    m_source = nullptr;
    return rc;
}

short Exif_CompCopyist::copySubfiles()
{
    if (!m_source)
        return kWrongState;
    return copyDirectories(*this, *m_source, Exif_CompEntries, *m_storage);
}

short Exif_CompCopyist::copyThumbnail()
{
    if (!m_source)
        return kWrongState;
    const TIFF_Subfile* ifd1 = m_source->ifd1();
    if (!ifd1)
        return kOK;
    short rc = addThumbnailPointers(*this, *m_source);
    if (rc)
        return rc;
    if (ifd1->search(kStripOffsets) && ifd1->search(kStripByteCounts)) {
        rc = copyStripThumbnail(*this, *m_source);
    } else if (ifd1->search(ExifTag::JPEGInterchangeFormat) && ifd1->search(ExifTag::JPEGInterchangeFormatLength)) {
        std::uint32_t offset = 0, length = 0, newOffset = 0;
        rc = thumbnailExtent(*ifd1, offset, length, kTiffParameter, kTiffParameter);
        // IFD1 is written before the thumbnail bytes, which puts both at the end of the data.
        // closeAPP1 relies on this order when it cuts an oversized segment at the start of IFD1.
        if (!rc)
            rc = m_ifd1->copyEntries(*ifd1, Exif_CompThumbnailEntries);
        // Offsets count from each file's own TIFF header, wherever its APP1 segment starts.
        if (!rc)
            rc = copyThumbnailBytes(*ifd1, *m_storage, offset, length, newOffset);
        if (!rc)
            rc = m_ifd0->setNextIFDOffset(m_ifd1->offset());
        // The copied entry still holds the source's offset and is replaced by the new one. The
        // length stays valid as copied.
        if (!rc)
            rc = putLong(*m_ifd1, ExifTag::JPEGInterchangeFormat, newOffset);
    } else {
        // Nothing that can be copied: IFD1 keeps offset 0, and closeAPP1 removes it.
        return kOK;
    }
    if (!rc)
        rc = copyThumbnailDirectories(*this, *m_source);
    return rc;
}

// The length field lies 8 bytes before the TIFF header: 2 for itself and 6 for the Exif
// identifier. With the header at 12 this gives 4. The result holds for source and copy alike, as
// openOn copied that part unchanged.
std::uint32_t Exif_CompCopyist::app1LengthPosition() const { return m_source->tiffHeaderPosition() - 8; }

short Exif_CompCopyist::skipSourceAPP1()
{
    IO_Stream& source = m_source->stream();
    std::uint8_t length[2];
    const std::uint32_t at = app1LengthPosition();
    short rc = source.movePosition(at);
    if (!rc)
        rc = source.readByte(2, length);
    // The length counts from its own first byte, so adding it to that position gives the next
    // segment: 4 plus 4096 is 4100.
    if (!rc)
        rc = source.movePosition(at + bigEndian16(length));
    return rc;
}

// n is the stream position just after the segment. With the length field at 4 and n at 5004, the
// length is 5000, stored as 0x13, 0x88.
short Exif_CompCopyist::finishAPP1(std::uint32_t n)
{
    const std::uint32_t l = app1LengthPosition();
    if (n - l > kMaxSegment)
        return kNoExif;
    const std::uint8_t length[2] = {std::uint8_t((n - l) >> 8), std::uint8_t(n - l)};
    short rc = m_stream->movePosition(l);
    if (!rc)
        rc = m_stream->writeByte(2, length);
    // Leaves the stream at the end of the segment, which is where copyImage continues writing.
    if (!rc)
        rc = m_stream->movePosition(n);
    return rc;
}

short Exif_CompCopyist::dropThumbnail()
{
    // The thumbnail's own directories lie beyond the segment's new end, where the image will be written:
    // they go too, so that close does not write them over the image.
    for (TIFF_Subfile** dir : {&m_ifd1, &m_ifd1Exif, &m_ifd1Gps}) {
        // Deleting a null pointer does nothing, so directories that do not exist need no test. The
        // cleared m_ifd1 makes a further closeAPP1 return kWrongState.
        delete *dir;
        *dir = nullptr;
    }
    // Zero ends the chain at IFD0, so no reader follows a link to the removed IFD1.
    return m_ifd0->setNextIFDOffset(0);
}

short Exif_CompCopyist::closeAPP1()
{
    if (!m_ifd1)
        return kWrongState;
    const std::uint32_t l = app1LengthPosition();
    // No image data has been written yet, so the size of the stream is also the end of the Exif
    // data.
    std::uint32_t n = m_stream->size();
    // An offset of 0 means that IFD1 was never placed. It is deleted so that close has no such
    // directory left to write once the image is in the stream.
    if (m_ifd1->offset() == 0) {
        delete m_ifd1;
        m_ifd1 = nullptr;
    } else if (std::uint64_t(n) >= std::uint64_t(l) + 65536) {
        // Has to be read before dropThumbnail deletes IFD1. The offset counts from the TIFF
        // header, so the header's position is added to get a stream position.
        const std::uint32_t thumbnailStart = m_ifd1->offset() + m_source->tiffHeaderPosition();
        if (short rc = dropThumbnail())
            return rc;
        n = thumbnailStart;
    }
    return finishAPP1(n);
}

short Exif_CompCopyist::copyImage()
{
    if (!m_source)
        return kWrongState;
    // closeAPP1 leaves the copy at the end of its own APP1 and skipSourceAPP1 sets the source
    // after its APP1. The two segments may differ in length; what follows is copied unchanged.
    short rc = closeAPP1();
    if (!rc)
        rc = skipSourceAPP1();
    if (!rc)
        rc = m_source->stream().copyTo(*m_stream);
    return rc;
}

// ---- Exif_CompCopyistEx

namespace {

// 720000 / 10000 is 72, used for both resolution tags when the source has no matching value.
const TIFF_Rational kResolution = {720000, 10000};
const std::uint16_t kOne = 1, kTwo = 2, kSix = 6;
const std::uint8_t kComponents[4] = {1, 2, 3, 0};

}  // namespace

// Rows with a null value are only reserved here: closeAPP1 fills 34665 once the Exif IFD has an
// offset. The row of zeros ends the table.
const TIFF_Entry Exif_CompCopyistEx::theFixedIFD0Tags[] = {
    {282, kRational, 1, &kResolution}, {283, kRational, 1, &kResolution}, {296, kShort, 1, &kTwo},
    {531, kShort, 1, &kOne},           {34665, kLong, 1, nullptr},        {0, 0, 0, nullptr}};
// 40962 and 40963 have no fixed value; copyImageTags supplies the image's width and height when
// the source has no matching entry.
const TIFF_Entry Exif_CompCopyistEx::theFixedExifTags[] = {{36864, kUndefined, 4, Exif_Version},
                                                           {37121, kUndefined, 4, kComponents},
                                                           {40960, kUndefined, 4, FlashPixVersion},
                                                           {40961, kShort, 1, &kOne},
                                                           {40962, kLong, 1, nullptr},
                                                           {40963, kLong, 1, nullptr},
                                                           {0, 0, 0, nullptr}};
// copyCompThumbnail fills 513 and 514, the thumbnail's offset and length.
const TIFF_Entry Exif_CompCopyistEx::theFixedIFD1Tags[] = {
    {259, kShort, 1, &kSix}, {282, kRational, 1, &kResolution}, {283, kRational, 1, &kResolution},
    {296, kShort, 1, &kTwo}, {513, kLong, 1, nullptr},          {514, kLong, 1, nullptr},
    {0, 0, 0, nullptr}};

namespace {

// Each value row of the fixed template into dir: the source's value when the source holds the tag with the
// row's type and count, otherwise the row's value (the pixel dimensions: fallback[0] and [1]). A source tag of
// another type or count is passed over for the row's value, so that every fixed tag is set.
short copyFixed(TIFF_Subfile& dir, const TIFF_Subfile* source, const TIFF_Entry* rows, std::uint16_t from,
                std::uint16_t to, const std::uint32_t* fallback = nullptr)
{
    for (const TIFF_Entry* row = rows; !row->terminator(); ++row) {
        // The range keeps rows out that are set elsewhere. For IFD0, 282 to 531 leaves out the
        // pointer 34665; for the Exif IFD, 37121 to 40963 leaves out the version 36864.
        if (row->tag < from || row->tag > to)
            continue;
        std::uint8_t value[16] = {};
        const void* chosen = row->value;
        const TIFF_DirectoryEntry* e = source ? source->search(row->tag) : nullptr;
        // Equal type and count also bound what is read into value: the largest row is one rational
        // of 8 bytes. A source that stores 40962 as SHORT does not match the LONG row, so the
        // image's width is used.
        const bool matches = e && e->type == row->baseType() && e->count == row->count;
        if (matches && (row->baseType() == kShort ? source->intValueAt(row->tag, value)
                                                  : source->valueAt(row->tag, value)) == kOK) {
            // intValueAt delivered 32 bits but atPut expects 16 for a SHORT. Narrowing the number,
            // rather than taking the first two bytes, gives the same result on big-endian
            // machines, where those bytes would be zero.
            if (row->baseType() == kShort) {
                std::uint32_t wide;
                std::memcpy(&wide, value, 4);
                const std::uint16_t narrow = std::uint16_t(wide);
                std::memcpy(value, &narrow, 2);
            }
            chosen = value;
        } else if (!chosen && fallback && row->tag >= ExifTag::PixelXDimension) {
            // Tag 40962 selects fallback[0] and 40963 selects fallback[1].
            chosen = &fallback[row->tag - ExifTag::PixelXDimension];
        }
        if (!chosen)
            continue;
        if (short rc = dir.atPut(row->tag, chosen))
            return rc;
    }
    return kOK;
}

}  // namespace

Exif_CompCopyistEx::Exif_CompCopyistEx(IO_Stream& destination) : Exif_CompCopyist(destination), m_app2Count(0), m_app2{}
{
}

short Exif_CompCopyistEx::setAPP2(void* data, std::uint32_t size)
{
    // 65533 bytes plus the two length bytes make 65535, the most a segment can hold. Only the
    // pointer is stored, so the data must stay valid until copyImage has written it.
    if (m_app2Count >= kMaxAPP2 || size == 0 || size > 65533 || !data)
        return kBadArgument;
    m_app2[m_app2Count++] = {data, std::uint16_t(size)};
    return kOK;
}

short Exif_CompCopyistEx::copyThumbnailTags()
{
    if (!m_source || !m_ifd1)
        return kWrongState;
    // The rows must exist before values are put into them. 513 and 514 lie outside the range
    // passed below and are left to copyCompThumbnail.
    if (short rc = m_ifd1->addAll(theFixedIFD1Tags))
        return rc;
    return copyFixed(*m_ifd1, m_source->ifd1(), theFixedIFD1Tags, 259, 296);
}

short Exif_CompCopyistEx::copyImageTags()
{
    if (!m_source)
        return kWrongState;
    short rc = m_ifd0->addAll(theFixedIFD0Tags);
    if (!rc)
        rc = copyFixed(*m_ifd0, m_source->ifd0(), theFixedIFD0Tags, 282, 531);
    // The pointer row has to be in the Exif IFD before closeAPP1 writes that directory.
    if (!rc && holds(m_interop))
        rc = m_exif->add(ExifTag::InteroperabilityIFDPointer, kLong, 1);
    if (!rc)
        rc = m_exif->addAll(theFixedExifTags);
    const std::uint32_t size[2] = {std::uint32_t(m_source->imageWidth()), std::uint32_t(m_source->imageHeight())};
    if (!rc)
        rc = copyFixed(*m_exif, m_source->exifIFD(), theFixedExifTags, 37121, 40963, size);
    return rc;
}

short Exif_CompCopyistEx::copyCompThumbnail()
{
    if (!m_source)
        return kWrongState;
    if (!m_ifd1)
        return kWrongState;
    // A source without a thumbnail directory has no thumbnail to copy: the copy goes on without one, as for a
    // thumbnail directory without the JPEG thumbnail's tags.
    const TIFF_Subfile* ifd1 = m_source->ifd1();
    if (!ifd1 || !ifd1->search(ExifTag::JPEGInterchangeFormat) || !ifd1->search(ExifTag::JPEGInterchangeFormatLength))
        return kOK;
    std::uint32_t offset = 0, length = 0, newOffset = 0;
    short rc = thumbnailExtent(*ifd1, offset, length, kTagType, kTagCount);
    // The bytes go in before IFD1 is written, which happens later in closeAPP1. This is the
    // reverse of the base class, so the segment cannot be shortened by cutting at IFD1.
    if (!rc)
        rc = copyThumbnailBytes(*ifd1, *m_storage, offset, length, newOffset);
    if (!rc)
        rc = copyThumbnailTags();
    if (!rc)
        rc = putLong(*m_ifd1, ExifTag::JPEGInterchangeFormat, newOffset);
    if (!rc)
        rc = putLong(*m_ifd1, ExifTag::JPEGInterchangeFormatLength, length);
    if (!rc && holds(m_ifd1Exif))
        rc = addPointer(*m_ifd1, ExifTag::ExifIFDPointer);
    if (!rc && holds(m_ifd1Gps))
        rc = addPointer(*m_ifd1, ExifTag::GPSIFDPointer);
    if (!rc && holds(m_ifd1Exif))
        rc = writeThumbnailExifSubfile();
    if (!rc && holds(m_ifd1Gps))
        rc = writeThumbnailGPSSubfile();
    return rc;
}

short Exif_CompCopyistEx::closeAPP1()
{
    if (!m_ifd1)
        return kWrongState;
    // All tags and pointer rows are completed before the first write. Offsets that are known only
    // after writing are patched in below.
    short rc = copyImageTags();
    // The version is set to the library's own, whatever the source says.
    if (!rc)
        rc = m_exif->atPut(ExifTag::ExifVersion, Exif_Version);
    if (!rc && holds(m_gps))
        rc = addPointer(*m_ifd0, ExifTag::GPSIFDPointer);
    if (!rc)
        rc = m_ifd0->write();
    if (!rc)
        rc = m_exif->write();
    if (!rc && holds(m_interop))
        rc = writeLinked(*m_interop, *m_exif, ExifTag::InteroperabilityIFDPointer);
    if (!rc && holds(m_gps))
        rc = writeLinked(*m_gps, *m_ifd0, ExifTag::GPSIFDPointer);
    if (!rc)
        rc = m_storage->setFirstIFDOffset(m_ifd0->offset());
    if (!rc)
        rc = putLong(*m_ifd0, ExifTag::ExifIFDPointer, m_exif->offset());
    // IFD1 is written only if it has tags, and after the main directories. Its pointer rows come
    // before the write, the directories they refer to after it.
    if (!rc && holds(m_ifd1)) {
        if (holds(m_ifd1Exif))
            rc = addPointer(*m_ifd1, ExifTag::ExifIFDPointer);
        if (!rc && holds(m_ifd1Gps))
            rc = addPointer(*m_ifd1, ExifTag::GPSIFDPointer);
        if (!rc)
            rc = m_ifd1->write();
        if (!rc)
            rc = m_ifd0->setNextIFDOffset(m_ifd1->offset());
        if (!rc && holds(m_ifd1Exif))
            rc = writeThumbnailExifSubfile();
        if (!rc && holds(m_ifd1Gps))
            rc = writeThumbnailGPSSubfile();
    }
    if (rc)
        return rc;
    const std::uint32_t l = app1LengthPosition();
    const std::uint32_t n = m_stream->size();
    if (m_ifd1->offset() == 0) {
        delete m_ifd1;
        m_ifd1 = nullptr;
    } else if (std::uint64_t(n) >= std::uint64_t(l) + 65536) {
        // Unlike the base class, this one reports an error after dropping the thumbnail.
        // finishAPP1 is not reached, so copyImage stops before any image data is written.
        if ((rc = dropThumbnail()))
            return rc;
        return kThumbnailTooLong;
    }
    return finishAPP1(n);
}

short Exif_CompCopyistEx::copyImage()
{
    if (!m_source)
        return kWrongState;
    short rc = closeAPP1();
    if (!rc)
        rc = skipSourceAPP1();
    for (std::uint16_t i = 0; !rc && i < m_app2Count; ++i) {
        // The length includes its own two bytes: 1000 bytes of data give 1002, written as 0x03,
        // 0xEA. setAPP2 limits the size so that the sum fits 16 bits.
        const std::uint16_t length = std::uint16_t(m_app2[i].size + 2);
        const std::uint8_t head[4] = {0xFF, jpeg::markerCode(kAPP2), std::uint8_t(length >> 8), std::uint8_t(length)};
        rc = m_stream->writeByte(4, head);
        if (!rc)
            rc = m_stream->writeByte(m_app2[i].size, m_app2[i].data);
    }
    // The source's segments up to the scan: its APP2 segments give way to the registered ones.
    IO_Stream& source = m_source->stream();
    while (!rc) {
        const std::uint32_t start = source.position();
        std::uint8_t head[4];
        if ((rc = source.readByte(2, head)))
            break;
        const std::uint16_t marker = bigEndian16(head);
        if ((marker & 0xFF00) != 0xFF00) {
            rc = kBadJpegSegment;
            break;
        }
        // Goes back to the start of the marker so that the final copy includes it. From here on
        // the data is no longer a plain sequence of segments, so it is copied without being
        // parsed.
        if (marker == kSOS) {
            rc = source.movePosition(start);
            break;
        }
        if ((rc = source.readByte(2, head + 2)))
            break;
        const std::uint16_t length = bigEndian16(head + 2);
        // The length counts itself, so a value below 2 cannot be right.
        if (length < 2) {
            rc = kBadJpegSegment;
            break;
        }
        if (marker == kAPP2) {
            // Two marker bytes plus the length lead to the next segment: from 100 with a length of
            // 500, to 602. The continue lets the loop condition test rc.
            rc = source.movePosition(start + 2 + length);
            continue;
        }
        rc = source.movePosition(start);
        if (!rc)
            rc = source.copyTo(*m_stream, 2u + length);
    }
    if (!rc)
        rc = source.copyTo(*m_stream);
    return rc;
}
