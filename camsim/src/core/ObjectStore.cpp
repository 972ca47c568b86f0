/*
 * Keeps pictures and live-view frames in one map ordered by handle, with a separate counter for
 * each kind so that frames do not use up picture numbers. Both ways of adding build a
 * StoredObject, draw a free handle and pass it to insert(). The reference they return stays valid
 * until that object is removed. info() derives the object's PTP description from the stored fields
 * each time it is asked.
 */
#include "ObjectStore.h"

#include <cstdio>

#include "PictureVariations.h"
#include "camsim/VendorCodes.h"
#include "ptp/Codes.h"

namespace camsim {

std::uint16_t objectFormatCode(ImageFormat f)
{
    return f == ImageFormat::Jpeg ? ptp::fmt::ExifJpeg : ptp::fmt::Undefined;
}

ptp::ObjectInfo StoredObject::info() const
{
    ptp::ObjectInfo o;
    o.storageId = kStorageId;
    o.objectFormat = objectFormatCode(format);
    o.objectCompressedSize = static_cast<std::uint32_t>(image->size());
    o.thumbFormat = ptp::fmt::ExifJpeg;
    o.thumbCompressedSize = static_cast<std::uint32_t>(image->thumbnail().size());
    o.thumbPixWidth = image->thumbWidth();
    o.thumbPixHeight = image->thumbHeight();
    o.imagePixWidth = image->width();
    o.imagePixHeight = image->height();
    o.imageBitDepth = format == ImageFormat::Raw ? 14 : 24;
    o.associationType = associationType;
    o.filename = name;
    o.captureDate = imagePtpDate(shot);
    o.modificationDate = o.captureDate;
    return o;
}

// The wrap happens before the top bit is put back in: after 0x7FFFFFFF the counter becomes 0 and
// then 1, so a picture handle cannot run into the live-view range.
std::uint32_t ObjectStore::nextHandle(std::uint32_t& counter, std::uint32_t topBit)
{
    // Counts within the 31 low bits, skipping 0 and handles still in use after a wrap.
    for (;;) {
        const std::uint32_t h = counter | topBit;
        counter = (counter + 1) & ~kLiveViewHandleBit;
        if (counter == 0)
            counter = 1;
        if (h != 0 && !m_objects.count(h))
            return h;
    }
}

const StoredObject& ObjectStore::insert(StoredObject o)
{
    // Copied out first, so the key does not depend on an object that is being moved from. emplace
    // would keep an existing entry, hence the need for a handle that nextHandle found free.
    const std::uint32_t handle = o.handle;
    return m_objects.emplace(handle, std::move(o)).first->second;
}

const StoredObject& ObjectStore::add(std::uint32_t shot, ImageFormat format,
                                     std::shared_ptr<const GeneratedImage> image, std::uint8_t originByte,
                                     const std::string& extension)
{
    StoredObject o;
    o.handle = nextHandle(m_next, 0);
    o.shot = shot;
    o.format = format;
    o.name = extension.empty() ? imageFileName(shot, format) : withExtension(imageFileName(shot, format), extension);
    o.image = std::move(image);
    // The origin byte fills the high half of the association type: 0x12 becomes 0x1200.
    o.associationType = static_cast<std::uint16_t>(originByte << 8);
    return insert(std::move(o));
}

const StoredObject& ObjectStore::addLiveView(std::uint32_t frame, std::shared_ptr<const GeneratedImage> image,
                                             std::uint8_t originByte)
{
    StoredObject o;
    o.handle = nextHandle(m_nextLive, kLiveViewHandleBit);
    o.shot = frame;
    o.format = ImageFormat::Jpeg;
    char name[16];
    // Frame 12345 is named LIVE2345.JPG. The modulo keeps four digits, so names repeat after 10000
    // frames while the handles stay distinct.
    std::snprintf(name, sizeof name, "LIVE%04u.JPG", frame % 10000);
    o.name = name;
    o.image = std::move(image);
    o.associationType = static_cast<std::uint16_t>(originByte << 8);
    return insert(std::move(o));
}

const StoredObject* ObjectStore::find(std::uint32_t handle) const
{
    auto it = m_objects.find(handle);
    return it == m_objects.end() ? nullptr : &it->second;
}

bool ObjectStore::remove(std::uint32_t handle) { return m_objects.erase(handle) > 0; }

std::vector<std::uint32_t> ObjectStore::handles(std::uint16_t formatFilter) const
{
    std::vector<std::uint32_t> out;
    for (const auto& [h, o] : m_objects)
        if (formatFilter == 0 || objectFormatCode(o.format) == formatFilter)
            out.push_back(h);
    return out;
}

}  // namespace camsim
