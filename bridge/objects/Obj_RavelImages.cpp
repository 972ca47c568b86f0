// The main interface's slots that work on image data alone: the JPEG inside a RAW or HEIF file and the camera's
// media file name of a saved picture. Every offset and length read from the data is checked against the bytes
// actually given before it is used.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <vector>

#include "core/ImageMetadata.h"
#include "imaging/CExifMetaInfo.h"
#include "imaging/CHeifBoxInfo.h"
#include "imaging/RawEmbeddedJpeg.h"
#include "objects/Obj_Ravel.h"
#include "platform/TextFields.h"
#include "ravel/RavelProperty.h"

namespace {

constexpr int kImageNotReadable = -6;

// Copies n bytes of data to the caller: with out given, n is cut to *outSize when that is given and *outSize
// receives it; without out only *outSize is set.
void handOut(const std::uint8_t* data, std::uint64_t n, unsigned char* out, long* outSize)
{
    if (out) {
        if (outSize) {
            n = std::min<std::uint64_t>(n, static_cast<std::uint64_t>(std::max<long>(*outSize, 0)));
            *outSize = static_cast<long>(n);
        }
        std::memcpy(out, data, n);
    } else if (outSize) {
        *outSize = static_cast<long>(n);
    }
}

std::optional<std::vector<std::uint8_t>> readWholeFile(const char* path)
{
    struct stat st {};
    if (!path || stat(path, &st) != 0 || st.st_size <= 0 || st.st_size > UINT32_MAX)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(st.st_size));
    if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size())))
        return std::nullopt;
    return data;
}

}  // namespace

int Obj_Ravel::GetRawInJpeg(unsigned char* raw, long rawSize, unsigned char* out, long* outSize)
{
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    if (!raw || rawSize <= 0 || !imaging::findRawEmbeddedJpeg(raw, static_cast<std::uint64_t>(rawSize), offset, length))
        return kImageNotReadable;
    auto exif = std::make_unique<CExifMetaInfo>();
    exif->Open(raw + offset, length);
    int width = 0;
    int height = 0;
    int result = 0;
    if (exif->IsExif(&width, &height)) {
        if (exif->Init() != 0) {
            result = kImageNotReadable;
        } else {
            handOut(exif->m_pData, exif->m_dwDataSize, out, outSize);
            exif->Exit();
        }
    }
    exif->Close();
    return result;
}

int Obj_Ravel::GetHeifInJpeg(unsigned char* heif, long size, unsigned char* out, long* outSize)
{
    if (!heif || size <= 0)
        return kImageNotReadable;
    Pelagon::Heif::CHeifBoxInfo box;
    if (box.Analyze(reinterpret_cast<char*>(heif), static_cast<std::uint64_t>(size)) != 0)
        return kImageNotReadable;
    handOut(box.m_pJpegData, box.m_nJpegSize, out, outSize);
    return 0;
}

// The camera's names of a saved picture, read as the image transfer reads them. The name is written only when one
// was found; the folder whenever it is not empty, whatever the result.
bool Obj_Ravel::GetExifMediaFileName(const char* path, char* name, char* folder, ImageFormat format)
{
    auto file = readWholeFile(path);
    if (!file)
        return false;
    char fileName[RAVEL_PATH_TEXT] = {};
    char folderName[RAVEL_PATH_TEXT] = {};
    unsigned char flag = 0;
    readImageMetadata(file->data(), file->size(), static_cast<unsigned int>(format), false, fileName, folderName, &flag,
                      nullptr);
    bool written = false;
    if (name && fileName[0] != '\0') {
        platform::copyTextField(name, RAVEL_PATH_TEXT, fileName);
        written = true;
    }
    if (folder && folderName[0] != '\0')
        platform::copyTextField(folder, RAVEL_PATH_TEXT, folderName);
    return written;
}
