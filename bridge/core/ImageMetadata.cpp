/*
 * Picks the bytes that hold an image's Exif data, opens them with one CExifMetaInfo and copies out
 * what the caller asked for. A HEIF file is passed whole with the offset and length of its Exif
 * item, a RAW file is narrowed to its embedded JPEG, and other formats are read from the start of
 * the buffer. Tags are read only between a successful Init and Exit. The shot counter alone
 * decides the final result, so names, flag and date may already be filled in when -6 comes back.
 */
#include "core/ImageMetadata.h"

#include <cstring>
#include <memory>
#include <string>

#include "core/ImageNames.h"
#include "imaging/CExifMetaInfo.h"
#include "imaging/CHeifBoxInfo.h"
#include "imaging/RawEmbeddedJpeg.h"
#include "platform/PathUtils.h"
#include "platform/TextFields.h"

namespace {

constexpr std::uint16_t kTagMediaPath = 0x1439;
constexpr std::uint16_t kTagShotCounter = 0x1438;
constexpr std::uint16_t kTagMakerFlag = 0x1100;
constexpr std::uint16_t kTagDateTimeOriginal = 0x9003;
constexpr std::size_t kNameText = 261;  // the caller's name buffers
constexpr std::size_t kDateText = 20;

void writeCameraNames(CExifMetaInfo& meta, unsigned int format, char* originalName, char* folderName)
{
    char path[kNameText] = {};
    // One byte less than the buffer is offered, so the last byte stays free for the terminator. A
    // missing or empty path leaves both output names untouched.
    if (meta.GetMakerNoteTagInfo(kTagMediaPath, kNameText - 1, path) != 0 || path[0] == '\0')
        return;
    path[kNameText - 1] = '\0';
    Trim(path);
    if (originalName) {
        char name[kNameText];
        // GetFileName cuts its text in place, so it works on a copy; the folder step below still
        // needs the full path.
        std::memcpy(name, path, sizeof name);
        GetFileName(name);
        std::string fileName = name;
        if (format == IMAGE_FORMAT_HEIF) {
            std::string base;
            std::string extension;
            SplitFileName(fileName, base, extension);
            // The base is cut so that the ".heic" always fits.
            fileName = safeNameComponent(base, kNameText - 1 - 5) + ".heic";
        }
        platform::copyTextField(originalName, kNameText, safeNameComponent(fileName, kNameText - 1));
    }
    if (folderName) {
        char folder[kNameText];
        std::memcpy(folder, path, sizeof folder);
        GetFolderName(folder);
        platform::copyTextField(folderName, kNameText, safeNameComponent(folder, kNameText - 1));
    }
}

}  // namespace

ImageMetadataResult readImageMetadata(std::uint8_t* data, std::uint64_t size, unsigned int format, bool useSerialTag,
                                      char* originalName, char* folderName, unsigned char* flag, char* dateTimeOriginal)
{
    ImageMetadataResult outcome;
    // Larger sizes are refused because the size is narrowed to 32 bits below.
    if (!data || size > UINT32_MAX) {
        outcome.result = -6;
        return outcome;
    }
    const bool heif = format == IMAGE_FORMAT_HEIF;
    std::uint8_t* source = data;
    std::uint32_t sourceSize = static_cast<std::uint32_t>(size);
    std::uint64_t exifOffset = 0;
    std::uint64_t exifLength = 0;
    bool heifExif = false;
    if (heif) {
        Pelagon::Heif::CHeifBoxInfo box;
        // The offset is tested first so that the subtraction cannot wrap: with size 1000 and
        // offset 900, a length up to 100 passes.
        if (box.Analyze(reinterpret_cast<char*>(data), size) == 0 && box.m_bHasExif && box.m_nExifOffset <= size &&
            box.m_nExifLength <= size - box.m_nExifOffset) {
            exifOffset = box.m_nExifOffset;
            exifLength = box.m_nExifLength;
            heifExif = true;
        }
    } else if (format == IMAGE_FORMAT_RAW) {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        if (!imaging::findRawEmbeddedJpeg(data, size, offset, length)) {
            outcome.result = -6;  // the embedded JPEG is not inside the bytes received
            return outcome;
        }
        source = data + offset;
        sourceSize = length;
    }

    auto meta = std::make_unique<CExifMetaInfo>();
    if (heif)
        meta->OpenForHeifData(data, sourceSize, exifOffset, exifLength);
    else
        meta->Open(source, sourceSize);
    int width = 0;
    int height = 0;
    // Without Exif data the block below is skipped and the result stays 0 with namesValid false,
    // so callers need namesValid to know whether shotCounter is usable.
    const bool exif = heif ? (heifExif && meta->IsExifForHeif()) : meta->IsExif(&width, &height);
    if (exif) {
        if ((heif ? meta->InitForHeif() : meta->Init()) != 0) {
            outcome.result = -6;
        } else {
            if (!useSerialTag)
                writeCameraNames(*meta, format, originalName, folderName);
            if (flag) {
                *flag = 0;
                int makerFlag = 0;
                // Only the tag value 6 gives 1; another value or a failed read leaves 0.
                if (meta->GetMakerNoteTagInfo(kTagMakerFlag, &makerFlag) == 0)
                    *flag = makerFlag == 6 ? 1 : 0;
            }
            if (dateTimeOriginal) {
                // An Exif date such as "2024:01:31 12:00:00" has 19 characters, which with the
                // terminator fills the 20 bytes.
                char date[kDateText] = {};
                if (meta->GetExifTagInfo(kTagDateTimeOriginal, kDateText, date) == 0)
                    platform::copyTextField(dateTimeOriginal, kDateText, platform::fieldText(date));
            }
            int counter = 0;
            const bool counted = meta->GetMakerNoteTagInfo(kTagShotCounter, &counter) == 0;
            meta->Exit();
            outcome.namesValid = counted;
            outcome.shotCounter = static_cast<std::uint32_t>(counter);
            outcome.result = counted ? 0 : -6;
        }
    }
    meta->Close();
    return outcome;
}
