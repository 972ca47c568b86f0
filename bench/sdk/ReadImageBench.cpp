// Reads a 50 MB RAW picture from an in-process camera simulator over each link, through RSDK_ReadImage and
// through the transport module's KTL_PTP_GetObject on the SDK's own session (the read the SDK wraps), in the same
// run. RSDK_ReadImage also deletes the picture on the camera and waits for the camera to confirm it, so each
// round takes a fresh picture, outside the timing. Prints the best time of each and the ratio SDK / transport
// (the goal: the SDK adds under 5%), once for the transfer alone and once with the deletion.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../BenchCamera.h"
#include "Framework/CSDKAPI.h"
#include "Framework/Common/CHandleData.h"
#include "camsim/Simulator.h"
#include "host/Bundle.h"
#include "sdk/RSDKAPI.h"
#include "testsupport/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint64_t kImageBytes = 50u << 20;
constexpr int kRounds = 10;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Result {
    double transport = 1e9;  // KTL_PTP_GetObject through the SDK's binding of the module
    double sdkRead = 1e9;    // RSDK_ReadImage, without its deletion
    double sdkWhole = 1e9;   // RSDK_ReadImage as the caller sees it
    bool ok = false;
};

bool fail(const char* what)
{
    std::fprintf(stderr, "%s failed\n", what);
    return false;
}

bool run(bool usb, host::Bundle* bundle, Result& result)
{
    testsupport::TempDir dir;
    const bench::BenchCamera camera(usb, dir, kImageBytes);
    if (!camera.sim)
        return fail("simulator start");
    camsim::Simulator& sim = *camera.sim;
    const std::string& endpoint = camera.endpoint;
    if (RSDK_Init(bundle) != 0)
        return fail("RSDK_Init");
    long n = 0;
    std::string address = endpoint;
    const long found = usb ? RSDK_Detect(RSDK_INTERFACE_USB, nullptr, nullptr, &n)
                           : RSDK_Detect(RSDK_INTERFACE_IP_ADDRESS, address.data(), nullptr, &n);
    char device[] = "IDEX:0";
    long mode = 0;
    RSDK_HANDLE h = nullptr;
    bool ok = found == 0 && n == 1 && RSDK_OpenEx(device, &h, &mode, nullptr) == 0;
    if (!ok)
        fail("open");
    std::vector<unsigned char> buffer(kImageBytes + 4096);
    auto transportRead = [&](const RSDK_ImageInformation& info) {
        CSDKAPI* instance = CSDKAPI::GetInstance(h, true);
        CHandleData* data = CHandleData::GetHandleData(h);
        unsigned int size = static_cast<unsigned int>(buffer.size());
        const auto start = Clock::now();
        const int r = instance->m_PTPCmd.GetObject(data->m_hSession, static_cast<unsigned int>(info.hImage), &size,
                                                   buffer.data(), nullptr, 60000);
        result.transport = std::min(result.transport, seconds(Clock::now() - start));
        return r == 0 && size == static_cast<unsigned int>(info.lDataSize);
    };
    auto sdkRead = [&](const RSDK_ImageInformation& info, double& best) {
        const auto start = Clock::now();
        const long r = RSDK_ReadImage(h, buffer.data(), static_cast<unsigned long>(info.lDataSize));
        best = std::min(best, seconds(Clock::now() - start));
        return r;
    };
    // Each round reads one picture through the transport, then through the SDK twice: first with the camera
    // refusing the deletion (the call returns right after the transfer and the picture stays queued), then as
    // the caller sees it, deletion and its confirmation included.
    for (int round = 0; ok && round < kRounds; ++round) {
        RSDK_ImageInformation info{};
        if (sim.shoot().empty() || RSDK_ReadImageInfo(h, &info) != 0 || info.lDataSize <= 0) {
            ok = fail("shoot and list");
            break;
        }
        // The order alternates, so that neither read profits from the other's warm caches.
        if (round % 2 == 0 && !transportRead(info)) {
            ok = fail("KTL_PTP_GetObject");
            break;
        }
        sim.failNext(0x100B, 0x200F);  // DeleteObject: Access Denied
        sdkRead(info, result.sdkRead);
        if (round % 2 == 1 && !transportRead(info)) {
            ok = fail("KTL_PTP_GetObject");
            break;
        }
        if (sdkRead(info, result.sdkWhole) != 0) {
            ok = fail("RSDK_ReadImage");
            break;
        }
    }
    if (h != nullptr)
        RSDK_Close(h);
    RSDK_Exit();
    result.ok = ok;
    return ok;
}

}  // namespace

int main()
{
    host::Bundle* bundle = host::Bundle::open(std::string(SDK_BENCH_RESOURCES_DIR) + "/QVLMAPI.bundle");
    if (bundle == nullptr)
        return fail("open QVLMAPI.bundle"), 1;
    int status = 0;
    for (bool usb : {true, false}) {
        Result r;
        if (!run(usb, bundle, r)) {
            status = 1;
            continue;
        }
        const double mb = static_cast<double>(kImageBytes) / (1 << 20);
        std::printf("%-8s KTL_PTP_GetObject %.3f s (%.0f MB/s)  RSDK_ReadImage transfer %.3f s, with deletion %.3f s\n",
                    usb ? "usb" : "ptpip", r.transport, mb / r.transport, r.sdkRead, r.sdkWhole);
        std::printf("%-8s ratio SDK/transport: transfer %.3f (goal < 1.05), with deletion %.3f\n",
                    usb ? "usb" : "ptpip", r.sdkRead / r.transport, r.sdkWhole / r.transport);
    }
    bundle->release();
    return status;
}
