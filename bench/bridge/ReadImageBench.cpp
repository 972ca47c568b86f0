// A 50 MB RAW picture through the bridge's ReadImage export against RSDK_ReadImage on the bridge's own camera
// session, in the same run: the real Ravel.bundle (loaded as the application loads it), SDK and transport, and an
// in-process camera simulator on each link. Each round shoots two pictures of the same size and reads one each
// way, alternating which goes first; both reads transfer the picture and delete it on the camera. Prints the best
// time of each and the ratio ReadImage / RSDK_ReadImage (the goal: within 5%).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../BenchCamera.h"
#include "camsim/Simulator.h"
#include "camsim/testing/BridgeSettings.h"
#include "core/RavelInfo.h"
#include "host/Bundle.h"
#include "host/PropertyList.h"
#include "ravel/RavelAPI.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
// 50u << 20 is 52,428,800 bytes, the 50 that main divides by the times to get MB/s.
constexpr std::uint64_t kImageBytes = 50u << 20;
constexpr int kRounds = 12;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Returning false lets callers write "return fail(...)" or "ok || fail(...)"; main uses the comma
// operator to turn it into exit status 1.
bool fail(const char* what)
{
    std::fprintf(stderr, "%s failed\n", what);
    return false;
}

// Entry points bound by name in main. The two RSDK_ pointers come from the SDK's bundle, the rest
// from the bridge's; decltype only borrows the declared signature, so the benchmark needs no link
// to the SDK.
struct Bridge {
    PFN_Init Init = nullptr;
    PFN_Exit Exit = nullptr;
    PFN_IsCameraConnect IsCameraConnect = nullptr;
    PFN_ReadImage ReadImage = nullptr;
    PFN_SetModulePath SetModulePath = nullptr;
    unsigned long* options = nullptr;
    decltype(&::RSDK_ReadImage) RSDK_ReadImage = nullptr;
    decltype(&::RSDK_ReadImageInfo) RSDK_ReadImageInfo = nullptr;
};

// Best times in seconds. The huge start values make the first measurement win the std::min.
struct Result {
    double bridge = 1e9;
    double sdk = 1e9;
};

// Measures one link and leaves the best times in result, which is meaningful only when this
// returns true. Once Init has succeeded, every path reaches Exit.
bool run(bool usb, const Bridge& api, Result& result)
{
    // Declared first so that it is destroyed last, after the simulator and the environment
    // settings that were built on its path.
    testsupport::TempDir home;
    // A home, runtime folder and single-instance lock of the benchmark's own, never the user's session's.
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> isolated;
    testsupport::isolateBridgeHostEnvironment(home.path(), isolated);
    // Must exist before the settings are written, since its endpoint goes into CameraIPAddress for
    // the network link.
    const bench::BenchCamera simulated(usb, home, kImageBytes);
    if (!simulated.sim)
        return fail("simulator start");
    camsim::Simulator& sim = *simulated.sim;
    const std::string& endpoint = simulated.endpoint;
    camsim::testing::writeBridgeSettings(home.path(), home.path() + "/Pictures",
                                         {{"ConnectType", std::int64_t(usb ? 1 : 0x20)},
                                          {"WiFiDetectionMethod", std::int64_t(usb ? 0 : 1)},
                                          {"CameraIPAddress", usb ? std::string() : endpoint}});

    _RAVEL_INFO* info = nullptr;
    if (api.Init(&info, nullptr, nullptr) != RAVEL_OK)
        return fail("Init");
    bool connected = false;
    // Polls up to 400 times with 25 ms pauses, so about 10 s of waiting before the connection
    // counts as failed.
    for (int i = 0; i < 400 && !connected; ++i) {
        api.IsCameraConnect(&info, &connected);
        if (!connected)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // A failed connection does not return here: ok stays false, the rounds are skipped and Exit
    // still runs.
    bool ok = connected || fail("connect");
    // The bridge's session: its camera handle, for the SDK's own read on the same session.
    RSDK_HANDLE camera = info->hCamera;
    // Allocated and zero-filled once, before any clock starts, so neither side's time includes the
    // allocation or the first touch of its pages.
    std::vector<unsigned char> buffer(kImageBytes + 4096);
    // Asks for the size of the next picture by calling ReadImage without a buffer. A size of 0
    // means that no picture is there yet, so it retries up to 200 times, 10 ms apart, about 2 s in
    // all.
    auto describe = [&](unsigned long& size, unsigned int& format) {
        unsigned long source = 0;
        for (int i = 0; i < 200; ++i) {
            size = 0;
            if (api.ReadImage(&info, nullptr, &size, &format, &source, nullptr, nullptr, nullptr, nullptr, nullptr) !=
                RAVEL_OK)
                return false;
            if (size > 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    // The wait for the picture and the size query stay outside the clock; only the call that fills
    // the buffer is timed.
    auto bridgeRead = [&] {
        unsigned long size = 0;
        unsigned int format = 0;
        unsigned long source = 0;
        if (!describe(size, format))
            return fail("ReadImage size");
        char fileName[261], originalName[261], folderName[261], date[20];
        unsigned char flag = 0;
        const auto start = Clock::now();
        const int r = api.ReadImage(&info, buffer.data(), &size, &format, &source, fileName, originalName, folderName,
                                    &flag, date);
        // Taken before the return code is checked, which does no harm: a failed read makes run
        // return false and main then prints no figures.
        result.bridge = std::min(result.bridge, seconds(Clock::now() - start));
        return r == RAVEL_OK || fail("ReadImage");
    };
    // The SDK's counterpart of bridgeRead: polls the image information until it reports a size,
    // then times the transfer alone into the same buffer.
    auto sdkRead = [&] {
        RSDK_ImageInformation image{};
        for (int i = 0; i < 200 && image.lDataSize <= 0; ++i) {
            image = {};
            if (api.RSDK_ReadImageInfo(camera, &image) != 0)
                return fail("RSDK_ReadImageInfo");
            if (image.lDataSize <= 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const auto start = Clock::now();
        const long r = api.RSDK_ReadImage(camera, buffer.data(), static_cast<unsigned long>(image.lDataSize));
        result.sdk = std::min(result.sdk, seconds(Clock::now() - start));
        return r == 0 || fail("RSDK_ReadImage");
    };
    // Each read uses up one picture, hence two shots a round. Even rounds read through the bridge
    // first and odd rounds through the SDK, six of each over 12 rounds, so going first favours
    // neither side. A failed first read skips the second and ends the loop.
    for (int round = 0; ok && round < kRounds; ++round) {
        if (sim.shoot().empty() || sim.shoot().empty())
            ok = fail("shoot");
        else if (round % 2 == 0)
            ok = bridgeRead() && sdkRead();
        else
            ok = sdkRead() && bridgeRead();
    }
    // Runs while the simulator is still alive, as simulated is destroyed only when this function
    // returns.
    api.Exit(&info);
    return ok;
}

}  // namespace

int main()
{
    const std::string resources = BRIDGE_BENCH_RESOURCES_DIR;
    host::Bundle* ravel = host::Bundle::open(resources + "/Ravel.bundle");
    host::Bundle* sdk = host::Bundle::open(resources + "/QVLMAPI.bundle");
    // Short-circuit order matters: load is called only when both bundles were opened.
    if (!ravel || !sdk || !ravel->load())
        return fail("open the bundles"), 1;
    Bridge api;
    api.Init = reinterpret_cast<PFN_Init>(ravel->symbol("Init"));
    api.Exit = reinterpret_cast<PFN_Exit>(ravel->symbol("Exit"));
    api.IsCameraConnect = reinterpret_cast<PFN_IsCameraConnect>(ravel->symbol("IsCameraConnect"));
    api.ReadImage = reinterpret_cast<PFN_ReadImage>(ravel->symbol("ReadImage"));
    api.SetModulePath = reinterpret_cast<PFN_SetModulePath>(ravel->symbol("SetModulePath"));
    api.options = reinterpret_cast<unsigned long*>(ravel->symbol("g_dwRavelOptions"));
    // The same SDK object the bridge binds: one bundle object per path in the process.
    api.RSDK_ReadImage = reinterpret_cast<decltype(api.RSDK_ReadImage)>(sdk->symbol("RSDK_ReadImage"));
    api.RSDK_ReadImageInfo = reinterpret_cast<decltype(api.RSDK_ReadImageInfo)>(sdk->symbol("RSDK_ReadImageInfo"));
    // All pointers are checked here once, so run calls them without further tests.
    if (!api.Init || !api.Exit || !api.IsCameraConnect || !api.ReadImage || !api.SetModulePath || !api.options ||
        !api.RSDK_ReadImage || !api.RSDK_ReadImageInfo)
        return fail("bind the exports"), 1;
    // The module path and the options are set once, ahead of the first Init, and serve both links.
    api.SetModulePath((resources + "/Ravel.bundle").c_str());
    *api.options = 1;
    int status = 0;
    // USB first, then PTP/IP. A link that fails sets the exit status to 1 but does not keep the
    // other from being measured.
    for (bool usb : {true, false}) {
        Result r;
        if (!run(usb, api, r)) {
            status = 1;
            continue;
        }
        // 50 here, so a best time of 0.5 s prints as 100 MB/s.
        const double mb = static_cast<double>(kImageBytes) / (1 << 20);
        std::printf("%-6s RSDK_ReadImage %.3f s (%.0f MB/s)  ReadImage %.3f s (%.0f MB/s)\n", usb ? "usb" : "ptpip",
                    r.sdk, mb / r.sdk, r.bridge, mb / r.bridge);
        // For example 0.510 s against 0.500 s gives 1.020. The ratio is only printed: missing the
        // goal leaves the exit status at 0.
        std::printf("%-6s ratio ReadImage/RSDK_ReadImage %.3f (goal < 1.05)\n", usb ? "usb" : "ptpip",
                    r.bridge / r.sdk);
    }
    // The pointers in api must not be called from here on, since the code behind them may be gone.
    sdk->release();
    ravel->unload();
    ravel->release();
    return status;
}
