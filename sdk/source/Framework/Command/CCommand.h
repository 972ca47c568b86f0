/*
 * Base for the SDK's commands: a derived class supplies CommandExec, replaces the parameter check
 * where needed, and uses the helpers for storage, object and device-property access.
 */
#pragma once
// A command: an operation object with a parameter check and an execution on an SDK instance.
#include <cstdint>
#include <vector>

#include "Framework/Common/CCommonAPI.h"
#include "Framework/Common/KTLInterface.h"

class CSDKAPI;
class CPTPCommand;

class CCommand : public CCommonAPI {
public:
    static constexpr unsigned int MAX_STORAGE_IDS = 256;

    CCommand(int apiCode, RSDK_HANDLE hCamera) : CCommonAPI(apiCode, hCamera) {}

    // Commands built with a null handle, such as detection, must override this, because the
    // default check concerns the camera handle.
    virtual NsSDK::SDKErr CheckParameter() { return CheckCameraHandle(); }
    virtual NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) = 0;

    NsSDK::SDKErr GetStorageIDs(CPTPCommand& ptp, std::vector<std::uint32_t>& ids);
    NsSDK::SDKErr GetObjectInfo(CPTPCommand& ptp, std::uint32_t objectHandle, _KTL_PTP_OBJECT_INFO& info);
    NsSDK::SDKErr SetDevicePropInt(unsigned short code, KTL_PTP_DATA_TYPE type, long value);
    NsSDK::SDKErr GetDevicePropInt(unsigned short code, KTL_PTP_DATA_TYPE type, long* value);
};
