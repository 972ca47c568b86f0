/*
 * Reads object lists and whole objects from a camera over its PTP session, for image commands
 * derived from this class. Both services first ask the camera for a size, then allocate, then
 * fetch. Transfer errors come back as SDKErr values.
 */
#include "Framework/Command/CCommandReadImage.h"

#include "Framework/CPlatformDependent.h"
#include "Framework/Common/CPTPCommand.h"

using NsSDK::SDKErr;

SDKErr CCommandReadImage::GetObjectHandles(CPTPCommand& ptp, std::uint32_t storage, std::vector<std::uint32_t>& handles)
{
    const void* session = GetSessionHandle();
    if (session == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    handles.clear();
    constexpr unsigned int kAllFormats = 0xFFFFFFFF;
    unsigned int count = 0;
    if (int r = ptp.GetNumObjects(session, storage, kAllFormats, &count, GetCmdTimeout()))
        return static_cast<SDKErr>(r);
    // An empty storage is reported as an error, so success means that the camera counted at least
    // one object.
    if (count == 0)
        return NsSDK::SDKErr_SEQUENCE;
    std::vector<unsigned int> buffer(count);
    unsigned int n = count;
    if (int r = ptp.GetObjectHandles(session, storage, kAllFormats, buffer.data(), &n, GetCmdTimeout()))
        return static_cast<SDKErr>(r);
    // The second answer may differ from the first count, so the smaller number is used: 8 handles
    // returned for a count of 10 give 8, and a reported 12 would still give 10.
    handles.assign(buffer.begin(), buffer.begin() + (n < count ? n : count));
    return NsSDK::SDKErr_OK;
}

SDKErr CCommandReadImage::GetObject(CPTPCommand& ptp, std::uint32_t handle, char*** block, std::uint32_t* size)
{
    // The destructor sends the stop notice on every return, including those before
    // NotifyStartGetObject, so an override must cope with a stop that had no start.
    struct StopNotice {
        CCommandReadImage& command;
        ~StopNotice() { command.NotifyStopGetObject(); }
    } stop{*this};
    *block = nullptr;
    *size = 0;
    _KTL_PTP_OBJECT_INFO info{};
    if (SDKErr e = CCommand::GetObjectInfo(ptp, handle, info))
        return e;
    CToolMemory* memory = m_pPlatformDependent != nullptr ? m_pPlatformDependent->GetToolMemory() : nullptr;
    char** memoryHandle = memory != nullptr ? memory->MemAllocHandle(info.dwObjectCompressedSize) : nullptr;
    if (memoryHandle == nullptr)
        return NsSDK::SDKErr_CREATEFAILED;
    NotifyStartGetObject();
    unsigned int received = info.dwObjectCompressedSize;
    char* bytes = memory->LockMemHandle(memoryHandle);
    int r = ptp.GetObject(GetSessionHandle(), handle, &received, reinterpret_cast<unsigned char*>(bytes), nullptr,
                          GetCmdTimeout());
    // The block is unlocked before the result is looked at, so both the failure path and the
    // caller get it unlocked. On failure it is freed here and *block stays null.
    memory->UnlockMemHandle(memoryHandle);
    if (r != 0) {
        memory->MemFreeHandle(memoryHandle);
        return static_cast<SDKErr>(r);
    }
    *block = memoryHandle;
    *size = info.dwObjectCompressedSize;
    return NsSDK::SDKErr_OK;
}
