/*
 * Walks a JPEG's segments up to the start of scan, records where APP2 data lies and opens the TIFF
 * directories of the first APP1 segment whose Exif structure reads. The directories read through
 * m_storage, and that through m_window, a substream starting at the TIFF header; a non-null
 * m_window is the sign that Exif was found. The open methods call close() first and again on
 * failure, so one reader can serve several files. The size getters then weigh the Exif dimensions
 * against the JPEG frame.
 */
#include "imaging/Exif_CompReader.h"

#include <cstring>
#include <new>

#include "JpegTables.h"
#include "imaging/ExifEntries.h"
#include "imaging/ImagingResult.h"

using namespace imaging;

namespace {

using jpeg::kAPP1, jpeg::kAPP2, jpeg::kSOS;

}  // namespace

Exif_CompReader::Exif_CompReader(IO_Stream& stream)
    : Exif_Reader(stream), m_jif(stream), m_window(nullptr), m_storage(nullptr),
      m_app2Count(0), m_app2{}, m_coefficients{kImageBT601Coefficients[0], kImageBT601Coefficients[1],
                                               kImageBT601Coefficients[2]},
      m_positioning(2), m_imageSizeMode(0)
{
}

Exif_CompReader::~Exif_CompReader() { close(); }

void Exif_CompReader::close()
{
    // Directories go first, then the storage they read from, then the window under it, so no layer
    // outlives the one it depends on.
    releaseSubfiles();
    delete m_storage;
    m_storage = nullptr;
    delete m_window;
    m_window = nullptr;
    m_jif.release();
    m_app2Count = 0;
}

short Exif_CompReader::walkSegments(bool fillBytes)
{
    for (;;) {
        std::uint16_t marker = 0;
        if (short rc = m_jif.read2Bytes(marker))
            return rc;
        // Two FF bytes are fill before a marker, so the position steps back by one and the second
        // FF begins the next read: FF FF E1 is read as FFFF, then as FFE1.
        if (fillBytes && marker == 0xFFFF) {
            const std::uint32_t position = m_stream->position();
            if (position >= m_stream->size())
                return kNotBaselineJpeg;
            m_stream->movePosition(position - 1);
            continue;
        }
        if (short rc = readSegment(marker))
            return rc;
        if (marker == kSOS)
            return checkComplete();
    }
}

short Exif_CompReader::open()
{
    // A reader opened again lets go of the previous file's directories and window first.
    close();
    m_imageSizeMode = 0;
    m_jif.initialize();
    short rc = m_jif.checkFormat();
    if (!rc)
        rc = walkSegments(true);
    if (rc)
        close();
    return rc;
}

short Exif_CompReader::openView()
{
    close();
    m_jif.initialize();
    short rc = m_jif.checkFormat();
    if (!rc)
        rc = walkSegments(false);
    if (rc)
        close();
    return rc;
}

short Exif_CompReader::openForHeif(std::uint64_t offset, std::uint64_t length)
{
    close();
    m_imageSizeMode = 0;
    m_jif.initialize();
    const std::uint64_t size = m_stream->size();
    // The item must lie inside the data and hold at least its 4-byte header offset.
    if (offset > size || length > size - offset || length < 4) {
        close();
        return kNoExif;
    }
    std::uint8_t head[4];
    short rc = m_stream->movePosition(std::uint32_t(offset));
    if (!rc)
        rc = m_stream->readByte(4, head);
    if (rc) {
        close();
        return rc;
    }
    // Just the header offset 6 is accepted, because readApp1ExifData reads a six-byte identifier
    // and takes the TIFF header to follow it directly.
    if (head[0] != 0 || head[1] != 0 || head[2] != 0 || head[3] != 6) {
        close();
        return kNoExif;
    }
    if ((rc = readApp1ExifData(length - 4))) {
        close();
        return rc;
    }
    // readApp1ExifData also returns kOK when it meets no Exif identifier, so the window has to
    // decide.
    if (!m_window) {
        close();
        return kNoExif;
    }
    return kOK;
}

short Exif_CompReader::readApp1ExifData(std::uint64_t length)
{
    if (length < 9)
        return kOK;
    std::uint8_t id[6];
    // Five bytes are compared, so the sixth may hold any value. The window starts after all six,
    // which makes offsets inside it count from the TIFF header.
    if (m_stream->readByte(6, id) || std::memcmp(id, "Exif\0", 5) != 0)
        return kOK;
    m_window = new (std::nothrow) IO_Substream(*m_stream, m_stream->position());
    if (!m_window)
        return kNoRoom;
    m_storage = new (std::nothrow) TIFF_Storage(*m_window);
    short rc = m_storage ? initializeSubfiles(*m_storage, false) : kNoRoom;
    if (rc) {
        delete m_storage;
        m_storage = nullptr;
        delete m_window;
        m_window = nullptr;
    }
    return rc;
}

short Exif_CompReader::readSegment(std::uint16_t marker)
{
    if (marker == kAPP1)
        return readAPP1();
    if (marker == kAPP2)
        return readAPP2();
    return m_jif.readSegment(marker);
}

short Exif_CompReader::readAPP1()
{
    const std::uint32_t start = m_stream->position();
    std::uint16_t length = 0;
    if (short rc = m_jif.read2Bytes(length))
        return rc;
    if (length < 2)
        return kBadJpegSegment;
    // A segment whose Exif structure does not read is passed over.
    if (!m_window)
        readApp1ExifData(length);
    // The length counts its own two bytes: a length field at 4 holding 100 puts the next marker at
    // 104, wherever the Exif reading left the position.
    return m_stream->movePosition(start + length);
}

short Exif_CompReader::readAPP2()
{
    const std::uint32_t start = m_stream->position();
    std::uint16_t length = 0;
    if (short rc = m_jif.read2Bytes(length))
        return rc;
    if (m_app2Count >= kMaxAPP2 || length < 2)
        return kBadArgument;
    m_app2[m_app2Count++] = {start + 2, std::uint16_t(length - 2)};
    return m_stream->movePosition(start + length);
}

short Exif_CompReader::readAPP2(short index, void* buffer, std::uint16_t bufferSize)
{
    if (index < 0 || index >= m_app2Count || m_app2[index].length > bufferSize)
        return kBadArgument;
    const std::uint32_t saved = m_stream->position();
    short rc = m_stream->movePosition(m_app2[index].position);
    if (!rc)
        rc = m_stream->readByte(m_app2[index].length, buffer);
    // The position is put back whether or not the read worked, so the caller's place in the stream
    // is kept; rc still reports the read.
    m_stream->movePosition(saved);
    return rc;
}

short Exif_CompReader::checkComplete() const
{
    if (short rc = m_jif.checkComplete())
        return rc;
    return m_window ? kOK : kNoExif;
}

short Exif_CompReader::imageOrientation() const { return m_ifd0 ? imageOrientationOf(m_ifd0) : kWrongState; }

std::uint32_t Exif_CompReader::pixelDimension(std::uint16_t tag) const
{
    std::uint32_t value = 0;
    return m_exif && integerValue(*m_exif, tag, value) ? value : 0xFFFFFFFF;
}

std::uint32_t Exif_CompReader::GetPixelXDimension() const { return pixelDimension(ExifTag::PixelXDimension); }

std::uint32_t Exif_CompReader::GetPixelYDimension() const { return pixelDimension(ExifTag::PixelYDimension); }

// Width and height come from the same source: both from Exif when both fit in the frame and
// m_imageSizeMode is not 1, otherwise both from the frame. With a 640 x 480 frame, Exif 600 x 480
// gives 600 and 480, but 600 x 500 gives 640 and 480. Sizes above 32767 turn negative in the
// short, 40000 into -25536; the RGB, DIB and PixMap readers recover them by casting to uint16_t.
short Exif_CompReader::imageSize(bool width) const
{
    if (!m_exif)
        return kWrongState;
    const std::uint32_t frameWidth = m_jif.frameWidth(), frameHeight = m_jif.frameHeight();
    std::uint32_t x = frameWidth, y = frameHeight;
    integerValue(*m_exif, ExifTag::PixelXDimension, x);
    integerValue(*m_exif, ExifTag::PixelYDimension, y);
    const std::uint32_t frame = width ? frameWidth : frameHeight;
    if (x > frameWidth)
        return short(frame);
    if (y <= frameHeight && m_imageSizeMode != 1)
        return short(width ? x : y);
    return short(frame);
}

short Exif_CompReader::imageWidth() const { return imageSize(true); }

short Exif_CompReader::imageHeight() const { return imageSize(false); }
