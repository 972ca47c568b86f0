// New images and previews through the bridge, into reference-counted image buffers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "platform/DebugLog.h"
#include "platform/UniqueFd.h"
#include "session/CKVCamera.h"

namespace {

// Sizes come from the camera; anything above these is refused rather than allocated.
constexpr unsigned long kMaxImageBytes = 2UL << 30;
// Equals 67,108,864 bytes. Signed, because it is compared with the signed size the camera reports,
// where zero and negative values are refused as well.
constexpr std::int64_t kMaxPreviewBytes = 64L << 20;
constexpr std::size_t kNameBufferSize = 261;
constexpr std::size_t kDateTextSize = 20;

constexpr const char* kPreviewDumpFolder = "/tmp/kvdbg";
constexpr const char* kPreviewDumpFile = "/tmp/kvdbg/preview.jpg";

// Returns null instead of throwing when memory runs out, which lets the readers answer -1. Free
// the result with delete[], as CCameraData does once it has adopted it.
std::uint8_t* allocateBytes(std::uint64_t size) { return new (std::nothrow) std::uint8_t[size]; }

// The source kind from the association byte of the SDK's format code.
std::uint64_t previewKind(std::int64_t format)
{
    // The high byte picks the kind and the low byte must be 0x01, 0x07 or 0x12. So 0x607 gives 1
    // and 0x312 gives 2, while 0x602 gives 0 like any other unlisted code.
    switch (format) {
    case 0x301:
    case 0x307:
    case 0x312: return 2;
    case 0x601:
    case 0x607:
    case 0x612: return 1;
    case 0x801:
    case 0x807:
    case 0x812: return 3;
    default: return 0;
    }
}

// The last preview goes to the debug folder when someone made that folder for this user; a folder or file that
// another user owns or could swap is left alone, and no link is followed.
void dumpPreview(const std::uint8_t* bytes, std::uint64_t size)
{
    // lstat describes a link itself and not its target, so a link in place of the folder fails the
    // directory test.
    struct stat folder;
    if (lstat(kPreviewDumpFolder, &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != getuid() ||
        (folder.st_mode & (S_IWGRP | S_IWOTH)))
        return;
    // O_TRUNC is left out on purpose of order: the file is emptied by ftruncate after fstat has
    // shown that it is a regular file of this user. Opening with truncation would empty it before
    // that check.
    const platform::UniqueFd fd(open(kPreviewDumpFile, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd)
        return;
    struct stat file;
    if (fstat(fd.get(), &file) == 0 && S_ISREG(file.st_mode) && file.st_uid == getuid() &&
        ftruncate(fd.get(), 0) == 0) {
        std::uint64_t done = 0;
        while (done < size) {
            // write may take fewer bytes than asked, so the loop goes on from what was written. An
            // error or a zero ends it and leaves a shorter dump, without affecting the preview's
            // result.
            const ssize_t n = write(fd.get(), bytes + done, size - done);
            if (n <= 0)
                break;
            done += static_cast<std::uint64_t>(n);
        }
    }
}

}  // namespace

long CCameraData::AddRef()
{
    lock.EnterCriticalSection();
    const long count = ++refCount;
    lock.LeaveCriticalSection();
    return count;
}

// Drops one reference and deletes the object with the last one. From 1 the count becomes 0 and the
// object goes; from 0 only the message is written and -1 comes back.
long CCameraData::Release()
{
    lock.EnterCriticalSection();
    // Both values are copied inside the lock, because once it is left another thread may release
    // the object. The delete waits until after the lock is left, since the lock is itself a member
    // of the object.
    const std::int32_t before = refCount--;
    const long count = refCount;
    lock.LeaveCriticalSection();
    if (before < 1)
        debugmsg("CCameraData::Release counter error!!");
    else if (before == 1)
        delete this;
    return count;
}

CCameraData::~CCameraData() { delete[] data; }

// With adopt the object takes over bytes, which must come from new[] and must not be the buffer it
// already holds. Without adopt the bytes are copied and the caller keeps its own.
void CCameraData::SetData(std::uint8_t* bytes, std::uint64_t byteCount, std::uint32_t formatCode,
                          std::uint64_t sourceKind, bool adopt)
{
    std::uint8_t* held = bytes;
    if (!adopt) {
        // The copy is made before the old buffer is freed, so bytes may point into the current
        // data. If this allocation throws, the object still has its previous content.
        held = byteCount ? new std::uint8_t[byteCount] : nullptr;
        if (byteCount)
            std::memcpy(held, bytes, byteCount);
    }
    delete[] data;
    data = held;
    size = byteCount;
    format = formatCode;
    isRaw = formatCode == IMAGE_FORMAT_RAW ? 1 : 0;
    kind = sourceKind;
}

// Clears what SetData stores but leaves the reference count alone, so holders can keep the object
// and fill it again.
void CCameraData::Reset()
{
    delete[] data;
    data = nullptr;
    size = 0;
    format = 0;
    isRaw = 0;
    kind = 0;
}

// Asks the bridge twice: without a buffer for the size, then with one for the bytes. image changes
// only when the second call succeeds, and the result is that call's code or -1 when it was not
// reached.
long CKVCamera::ReadImage(CCameraData* image, char* fileName, char* originalName, char* folder)
{
    debugmsg("CKVCamera::ReadImage() start");
    // Emptied up front, so the caller finds valid empty strings even when the bridge is not
    // reached.
    if (originalName)
        originalName[0] = '\0';
    if (folder)
        folder[0] = '\0';
    long result = -1;
    unsigned long size = 0;
    unsigned int format = 0;
    unsigned long kind = 0;
    unsigned char flag = 0;
    if (m_exports.ReadImage && image &&
        m_exports.ReadImage(&m_hRavel, nullptr, &size, &format, &kind, fileName, originalName, folder, &flag,
                            nullptr) == 0 &&
        size > 0 && size <= kMaxImageBytes) {
        std::uint8_t* buffer = allocateBytes(size);
        if (buffer) {
            char date[kDateTextSize] = {};
            result = m_exports.ReadImage(&m_hRavel, buffer, &size, &format, &kind, fileName, originalName, folder,
                                         &flag, date);
            if (result == 0) {
                // Forces an end within the 20 bytes before the text is assigned as a C string.
                date[kDateTextSize - 1] = '\0';
                // From here image owns buffer; the failure branch frees it instead, so exactly one
                // side does.
                image->SetData(buffer, size, format, kind, true);
                image->makerNoteFlag = flag;
                image->dateTimeOriginal = date;
            } else {
                delete[] buffer;
            }
        }
    }
    debugmsg("CKVCamera::ReadImage() end iRet = [%ld]", result);
    return result;
}

// Codes from the bridge are passed on as they are, while the refusals made here answer -1. image
// is left as it was in both cases.
long CKVCamera::ReadPreview(CCameraData* image)
{
    debugmsg("CKVCamera::ReadPreview() start");
    if (!m_pRavelRSDKAPI || !image)
        return -1;
    RSDK_ImageInformation info;
    std::memset(&info, 0, sizeof info);
    long result = m_pRavelRSDKAPI->RVL_ReadImageInfo(&info);
    if (result != 0)
        return result;
    // A preview the camera gives no size for, or an implausible one, is not read.
    if (info.lPreviewSize <= 0 || info.lPreviewSize > kMaxPreviewBytes)
        return -1;
    const auto size = static_cast<std::uint64_t>(info.lPreviewSize);
    std::uint8_t* buffer = allocateBytes(size);
    if (!buffer)
        return -1;
    result = m_pRavelRSDKAPI->RVL_ReadPreview(buffer, size);
    if (result != 0) {
        delete[] buffer;
        return result;
    }
    image->SetData(buffer, size, 0, previewKind(info.lFormat), true);
    // The image adopted this very pointer and did not copy it, so the bytes remain readable here.
    dumpPreview(buffer, size);
    debugmsg("CKVCamera::ReadPreview() end iRet = [%d]", 0);
    return 0;
}

long CKVCamera::GetLiveviewData()
{
    if (!m_exports.GetLiveviewData)
        return -1;
    return m_exports.GetLiveviewData(&m_hRavel) == 0 ? 0 : -1;
}

// Passing no data buffer asks for the description alone. The name, kind and flag are received into
// locals and dropped; both image checks build on the size and format.
int CKVCamera::DescribeNextImage(unsigned long* size, unsigned int* format)
{
    if (!m_exports.ReadImage)
        return -1;
    char fileName[kNameBufferSize] = {};
    unsigned long kind = 0;
    unsigned char flag = 0;
    return m_exports.ReadImage(&m_hRavel, nullptr, size, format, &kind, fileName, nullptr, nullptr, &flag, nullptr);
}

long CKVCamera::CheckNewImage()
{
    unsigned long size = 0;
    unsigned int format = 0;
    const int result = DescribeNextImage(&size, &format);
    // Handed on unchanged so that callers can tell a skipped image from -1, which covers errors, a
    // missing bridge and an empty image.
    if (result == RAVEL_ERR_SKIPPED)
        return RAVEL_ERR_SKIPPED;
    return result == 0 && size > 0 ? 0 : -1;
}

long CKVCamera::CheckNextImage(bool wantNonRaw)
{
    unsigned long size = 0;
    unsigned int format = 0;
    const int result = DescribeNextImage(&size, &format);
    if (result == RAVEL_ERR_SKIPPED)
        return RAVEL_ERR_SKIPPED;
    if (result != 0 || size == 0)
        return -1;
    const bool raw = format == IMAGE_FORMAT_RAW;
    // Accepts when exactly one of the two is true: a RAW image with wantNonRaw false, or another
    // format with wantNonRaw true. The other two combinations give -1.
    return raw != wantNonRaw ? 0 : -1;
}
