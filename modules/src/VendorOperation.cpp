#include "VendorOperation.h"

#include <vector>

#include "CameraRegistry.h"
#include "Framework/CSDKAPI.h"
#include "Framework/Common/CHandleData.h"
#include "Framework/Tool/CToolCriticalSection.h"

namespace ombrix::module {

namespace {

constexpr std::size_t kMaxParams = 5;

}  // namespace

long cameraOperation(RSDK_HANDLE camera, std::uint16_t opcode, std::initializer_list<std::uint32_t> params,
                     DataPhase phase, unsigned char* data, int* size)
{
    auto& registry = CameraRegistry::instance();
    auto* sdk = static_cast<CSDKAPI*>(registry.sdkOf(camera));
    if (sdk == nullptr || data == nullptr || size == nullptr || *size < 0 || params.size() > kMaxParams)
        return -1;
    std::vector<unsigned int> words(params.begin(), params.end());
    CToolCriticalSectionGuard exclusion(sdk->m_pSdkApiExclusion);
    // The close of the camera tells this module in the same exclusion: a camera still registered is open.
    if (!registry.contains(camera))
        return -1;
    const void* session = reinterpret_cast<CHandleData*>(camera)->m_hSession;
    if (session == nullptr)
        return -1;
    unsigned short response = 0;
    unsigned int responseParams[3] = {};
    int responseCount = 0;
    // Called through the object's own function table, which lies in the SDK: read through a volatile pointer,
    // the layer is not taken for a CPTPCommand of this module's knowing, so the call is not bound at link time.
    CPTPCommand* volatile ptp = &sdk->m_PTPCmd;
    const int r = ptp->VendorExtensionOperation(
        session, opcode, phase == DataPhase::In ? KTL_PTP_DATA_DIR_IN : KTL_PTP_DATA_DIR_OUT,
        words.empty() ? nullptr : words.data(), static_cast<int>(words.size()), data, size, &response, responseParams,
        &responseCount, kOperationTimeoutMs);
    return r == 0 ? 0 : -1;
}

}  // namespace ombrix::module
