#pragma once
// The base of the image commands: two services over the camera's objects that the image commands build on.
#include <cstdint>
#include <vector>

#include "Framework/Command/CCommand.h"

class CCommandReadImage : public CCommand {
public:
    CCommandReadImage(int apiCode, RSDK_HANDLE hCamera) : CCommand(apiCode, hCamera) {}

    virtual void NotifyStartGetObject() {}
    virtual void NotifyStopGetObject() {}

    // Every object handle of the storage, appended to handles in the camera's order.
    NsSDK::SDKErr GetObjectHandles(CPTPCommand& ptp, std::uint32_t storage, std::vector<std::uint32_t>& handles);
    // The whole object in a new memory block of its ObjectCompressedSize bytes; the caller frees *block.
    NsSDK::SDKErr GetObject(CPTPCommand& ptp, std::uint32_t handle, char*** block, std::uint32_t* size);
};
