// Live-view frames through the panels: an in-process camera simulator streams live view, the tether service and
// the camera session take the frames, the panel host hands them to the live-view hub on the main thread, and each
// frame the hub passes to its listeners is decoded by the image library. The runs: the virtual USB link at 15 fps,
// where the image-reading thread passes every 50 ms; PTP/IP on a model that lists its frames as objects (15 fps),
// once at the passes of the interval table (100 ms) and once with the Wi-Fi live-view intervals set to 30 ms; PTP/IP
// at 25 fps on a model that hands frames through the data export, its Wi-Fi live-view interval set to 30 ms. Prints
// the distinct frames delivered per second against the simulator's rate, the median and 95th-percentile latency
// from the frame's making to its decoded delivery, and how often a delivered frame was older than the one before.
// Goal: at least 90 % of the simulator's frames delivered where the passes come faster than the frames, the median
// latency within one pass plus the decode (under 150 ms on every run), and no frame older than the one before.
// The first argument, when given, is the measured span of each run in seconds (default 5).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../../tools/panelhost/FrameNumber.h"
#include "camsim/Simulator.h"
#include "host/PropertyList.h"
#include "host/RunLoop.h"
#include "imaging/IO_Stream.h"
#include "imaging/Image_Buffers.h"
#include "imaging/JPEG_JIFReader.h"
#include "panels/framework/PanelControlIds.h"
#include "panels/host/PanelHost.h"
#include "panels/liveview/KVTCtrlLiveViewSwitchAndZoom.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "platform/ModulePath.h"
#include "testsupport/Loopback.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "tether/CImageCaptureTetherService.h"

namespace {

using Clock = std::chrono::steady_clock;
double g_seconds = 5;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Run {
    const char* name;
    bool usb;
    const char* model;
    double fps;
    double pollMs;
    long wifiIntervalMs;  // the Wi-Fi live-view intervals over PTP/IP; -1: not set (the interval table's passes)
};

struct Result {
    double cameraRate = 0, deliveredRate = 0, share = 0, median = 0, p95 = 0, decode = 0;
    std::uint64_t backwards = 0;  // delivered frames older than the frame delivered before them
};

bool decode(const std::uint8_t* bytes, long size)
{
    std::vector<std::uint8_t> copy(bytes, bytes + size);
    std::uint32_t length = static_cast<std::uint32_t>(copy.size());
    FileStream stream;
    stream.open(copy.data(), &length, false);
    JPEG_JIFReader reader(stream);
    Image_RGB* out = nullptr;
    const bool ok = reader.analyze() == 0 && reader.readRGB(out) == 0 && out;
    delete out;
    return ok;
}

bool writeSettings(const testsupport::TempDir& home, const std::string& address, long wifiIntervalMs)
{
    const std::string conditions = home.path() + "/data/com.korvalux/KORVALUX Ombrix/CONDITIONS";
    const std::string command = "mkdir -p '" + conditions + "' '" + home.file("Tethered") + "'";
    if (std::system(command.c_str()) != 0)
        return false;
    host::plist::Dictionary settings = {{"TransferJPEG", true},
                                        {"TransferRAW", true},
                                        {"ConnectType", std::int64_t(1)},
                                        {"StorageSavePath", home.file("Tethered")}};
    if (!address.empty()) {
        // A network camera found by its address.
        settings["ConnectType"] = std::int64_t(0x20);
        settings["WiFiDetectionMethod"] = std::int64_t(1);
        settings["CameraIPAddress"] = address;
        for (const char* key : {"IntervalWifiReadImageForLiveviewL", "IntervalWifiReadImageForLiveviewM",
                                "IntervalWifiReadImageForLiveviewS"})
            if (wifiIntervalMs >= 0)
                settings[key] = std::int64_t(wifiIntervalMs);
    }
    return host::plist::writeXmlFile(conditions + "/settings.plist", host::plist::Value(settings));
}

bool measure(const Run& run, const testsupport::TempDir& home, Result& result)
{
    camsim::Options options;
    options.model = run.model;
    options.liveViewFps = run.fps;
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> env;
    if (run.usb) {
        options.usbSocket = home.file("camera.sock");
        env.push_back(std::make_unique<testsupport::ScopedEnv>("KTLPTP_VIRTUAL", *options.usbSocket));
        env.push_back(std::make_unique<testsupport::ScopedEnv>("KTLPTPIP_HOSTS", std::nullopt));
    } else {
        options.ptpipAddress = testsupport::uniqueLoopbackAddress();
        env.push_back(std::make_unique<testsupport::ScopedEnv>("KTLPTP_VIRTUAL", std::nullopt));
        env.push_back(std::make_unique<testsupport::ScopedEnv>("KTLPTPIP_HOSTS", *options.ptpipAddress));
        env.push_back(std::make_unique<testsupport::ScopedEnv>("KTLPTPIP_KIND", "wifi"));
    }
    if (!writeSettings(home, run.usb ? std::string() : *options.ptpipAddress, run.wifiIntervalMs))
        return false;
    camsim::Simulator sim(options);
    if (!sim.start())
        return false;

    // When each frame was made: the simulator numbers its frames in the order it makes them.
    std::mutex lock;
    std::map<std::uint64_t, Clock::time_point> made;
    std::atomic<bool> watching{true};
    std::thread watcher([&] {
        std::uint64_t seen = 0;
        while (watching) {
            const std::uint64_t now = sim.liveViewCounts().made;
            if (now != seen) {
                const auto at = Clock::now();
                std::lock_guard<std::mutex> hold(lock);
                for (std::uint64_t n = seen + 1; n <= now; ++n)
                    made.emplace(n, at);
                seen = now;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(250));
        }
    });

    SetModulePath((std::string(BENCH_RESOURCES_DIR) + "/Ravel.bundle").c_str());
    auto service = std::make_unique<CImageCaptureTetherService>();
    auto wait = [&](auto done, double seconds) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && Clock::now() < deadline)
            host::RunLoop::main().runFor(0.005);
        return done();
    };
    bool ok = !service->StartFailed() && wait([&] { return service->Devices().IsConnected(); }, 20);
    std::vector<double> latencies, decodes;
    std::map<std::uint64_t, bool> delivered;
    std::uint64_t last = 0;
    std::uint64_t madeAtStart = 0, madeAtEnd = 0;
    {
        PanelHost host(service->Camera(), {});
        KVTCtrlLiveview* hub = nullptr;
        ok = ok &&
             host.Start({PanelEntry{"liveview", [] { return PanelRef::Adopt(new KVTCtrlLiveview()); }, 0, 0},
                         PanelEntry{"liveview-switch",
                                    [] { return PanelRef::Adopt(new KVTCtrlLiveViewSwitchAndZoom()); }, 0, 0, false}});
        hub = dynamic_cast<KVTCtrlLiveview*>(host.FindPanel(PANEL_ID_LIVEVIEW));
        auto* panel = dynamic_cast<KVTCtrlLiveViewSwitchAndZoom*>(host.FindPanel(PANEL_ID_LIVEVIEW_SWITCH_AND_ZOOM));
        bool counting = false;
        host.SetReportSink([&](std::uint32_t id, long code) {
            if (id != PANEL_ID_LIVEVIEW || code != NOTIFY_LIVEVIEW_FRAME || !counting)
                return;
            hub->EnterFrameLock();
            const auto number = LiveViewFrameNumber(hub->GetLiveViewImage(),
                                                    static_cast<std::size_t>(hub->GetLiveViewImageSize()));
            const auto before = Clock::now();
            const bool decoded = decode(hub->GetLiveViewImage(), hub->GetLiveViewImageSize());
            const auto after = Clock::now();
            hub->LeaveFrameLock();
            if (number && *number < last)
                ++result.backwards;
            if (number)
                last = std::max(last, *number);
            if (!number || !decoded || delivered.count(*number))
                return;
            delivered[*number] = true;
            decodes.push_back(ms(after - before));
            std::lock_guard<std::mutex> hold(lock);
            if (const auto it = made.find(*number); it != made.end())
                latencies.push_back(ms(after - it->second));
        });
        if (!ok)
            std::fprintf(stderr, "%s: the camera did not connect\n", run.name);
        const long started = ok && hub && panel ? panel->StartLiveView() : -1;
        if (ok && started != 0)
            std::fprintf(stderr, "%s: live view did not start (%ld)\n", run.name, started);
        ok = ok && started == 0;
        // Half a second for the stream to settle, then the measured span.
        wait([] { return false; }, 0.5);
        madeAtStart = sim.liveViewCounts().made;
        counting = true;
        const auto start = Clock::now();
        wait([] { return false; }, g_seconds);
        counting = false;
        const double span = std::chrono::duration<double>(Clock::now() - start).count();
        madeAtEnd = sim.liveViewCounts().made;
        if (ok)
            panel->StopLiveView();
        result.cameraRate = (madeAtEnd - madeAtStart) / span;
        std::uint64_t inSpan = 0;
        for (const auto& [number, yes] : delivered)
            inSpan += number > madeAtStart && number <= madeAtEnd ? 1 : 0;
        result.deliveredRate = static_cast<double>(delivered.size()) / span;
        result.share = madeAtEnd > madeAtStart ? static_cast<double>(inSpan) / (madeAtEnd - madeAtStart) : 0;
        host.Finish();
    }
    ok = service->Shutdown() && ok;
    service.reset();
    watching = false;
    watcher.join();
    std::sort(latencies.begin(), latencies.end());
    std::sort(decodes.begin(), decodes.end());
    if (!latencies.empty()) {
        result.median = latencies[latencies.size() / 2];
        result.p95 = latencies[std::min(latencies.size() - 1, latencies.size() * 95 / 100)];
    }
    if (!decodes.empty())
        result.decode = decodes[decodes.size() / 2];
    if (ok && latencies.empty())
        std::fprintf(stderr, "%s: no frame reached the hub (%zu delivered)\n", run.name, delivered.size());
    return ok && !latencies.empty();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        g_seconds = std::clamp(std::atof(argv[1]), 1.0, 600.0);
    const Run runs[] = {
        {"usb  ", true, "Q-M3", 15, 50, -1},
        {"ptpip", false, "Q-M3", 15, 100, -1},
        {"wifi ", false, "Q-M3", 15, 30, 30},
        {"wifi ", false, "Q-V2", 25, 30, 30},
    };
    int status = 0;
    for (const Run& run : runs) {
        testsupport::TempDir home;
        // A home, runtime folder and single-instance lock of the benchmark's own, never the user's session's.
        std::vector<std::unique_ptr<testsupport::ScopedEnv>> isolated;
        testsupport::isolateBridgeHostEnvironment(home.path(), isolated);
        Result r;
        if (!measure(run, home, r)) {
            std::fprintf(stderr, "%s: the live view did not run\n", run.name);
            status = 1;
            continue;
        }
        // Passes slower than the frames read one frame a pass at most.
        const bool everyFrame = run.pollMs < 1000 / run.fps;
        std::printf("%s %s at %.0f fps: camera %.1f frames/s, delivered %.1f distinct/s, %.0f %% of the camera's "
                    "(%s)\n",
                    run.name, run.model, run.fps, r.cameraRate, r.deliveredRate, r.share * 100,
                    everyFrame ? "goal >= 90 %" : "a frame a pass at most: the passes are slower than the frames");
        std::printf("%s latency from making to decoded delivery: median %.1f ms, p95 %.1f ms (goal <= %.0f ms poll "
                    "+ %.1f ms decode)\n",
                    run.name, r.median, r.p95, run.pollMs, r.decode);
        std::printf("%s frames older than the one delivered before them: %llu in %.0f s (goal 0)\n", run.name,
                    static_cast<unsigned long long>(r.backwards), g_seconds);
    }
    return status;
}
