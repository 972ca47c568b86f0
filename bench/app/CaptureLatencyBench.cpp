// Capture-to-disk latency: RAW+JPEG pairs of 20 MB shot on an in-process camera simulator over the virtual USB
// link, from the simulator's object-added of a shot's first file to both files under their final names in the
// destination folder, through the whole application road (bridge, SDK, transport, the tether service's polling,
// naming and saving). The baseline, in the same run, is the SDK alone reading the same pairs (RSDK_ReadImageInfo
// and RSDK_ReadImage with the deletion, from the same object-added to both files read). Prints the median and the 95th
// percentile of each and the median's difference; the goal is a difference of at most one polling interval of
// the image-reading thread over USB (50 ms).
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "camsim/Simulator.h"
#include "host/Bundle.h"
#include "host/PropertyList.h"
#include "host/RunLoop.h"
#include "platform/ModulePath.h"
#include "sdk/RSDKAPI.h"
#include "tether/CImageCaptureTetherService.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint64_t kFileBytes = 10u << 20;  // each file of a pair
constexpr int kShots = 50;
constexpr double kPollingInterval = 0.050;

double since(Clock::time_point start, Clock::time_point end) { return std::chrono::duration<double>(end - start).count(); }

struct Stats {
    double median = 0, p95 = 0;
};

Stats stats(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.empty())
        return {};
    return {values[values.size() / 2], values[std::min(values.size() - 1, values.size() * 95 / 100)]};
}

camsim::Options cameraOptions(const std::string& socket)
{
    camsim::Options options;
    options.model = "Q-M3";
    options.kind = camsim::ImageKind::RawJpeg;
    options.imageBytes = kFileBytes;
    options.usbSocket = socket;
    return options;
}

// The SDK alone: object-added of the first file to both files of the pair read (and deleted on the camera).
bool sdkBaseline(const std::string& socket, std::vector<double>& times)
{
    host::Bundle* bundle = host::Bundle::open(std::string(BENCH_RESOURCES_DIR) + "/QVLMAPI.bundle");
    camsim::Simulator sim(cameraOptions(socket));
    std::mutex lock;
    std::vector<Clock::time_point> added;  // object-added of each file
    sim.setEventSink([&](const std::string& line) {
        if (line.rfind("object-added ", 0) == 0) {
            std::lock_guard<std::mutex> hold(lock);
            added.push_back(Clock::now());
        }
    });
    if (!bundle || !sim.start() || RSDK_Init(bundle) != 0)
        return false;
    long n = 0;
    char device[] = "IDEX:0";
    long mode = 0;
    RSDK_HANDLE h = nullptr;
    bool ok = RSDK_Detect(RSDK_INTERFACE_USB, nullptr, nullptr, &n) == 0 && n == 1 &&
              RSDK_OpenEx(device, &h, &mode, nullptr) == 0;
    std::vector<unsigned char> buffer(kFileBytes + (1u << 20));
    for (int shot = 0; ok && shot < kShots; ++shot) {
        if (sim.shoot().size() != 2) {
            ok = false;
            break;
        }
        Clock::time_point start;
        {
            std::lock_guard<std::mutex> hold(lock);
            ok = added.size() == static_cast<std::size_t>(2 * (shot + 1));
            start = ok ? added[2 * shot] : Clock::now();
        }
        for (int file = 0; ok && file < 2; ++file) {
            RSDK_ImageInformation info {};
            const auto deadline = Clock::now() + std::chrono::seconds(10);
            while (ok && (RSDK_ReadImageInfo(h, &info) != 0 || info.lDataSize <= 0))
                ok = Clock::now() < deadline;
            ok = ok && static_cast<std::size_t>(info.lDataSize) <= buffer.size() &&
                 RSDK_ReadImage(h, buffer.data(), static_cast<unsigned long>(info.lDataSize)) == 0;
        }
        times.push_back(since(start, Clock::now()));
    }
    if (h)
        RSDK_Close(h);
    RSDK_Exit();
    bundle->release();
    return ok;
}

// The application road: object-added of the first file to both files in the destination.
bool applicationRoad(const testsupport::TempDir& home, const std::string& socket, std::vector<double>& times)
{
    const std::string destination = home.file("Tethered");
    mkdir(destination.c_str(), 0755);
    const std::string conditions = home.path() + "/data/com.korvalux/KORVALUX Ombrix/CONDITIONS";
    std::string command = "mkdir -p '" + conditions + "'";
    if (std::system(command.c_str()) != 0)
        return false;
    host::plist::Dictionary settings = {{"TransferJPEG", true},        {"TransferRAW", true},
                                        {"CardJPEG", true},            {"CardRAW", true},
                                        {"ConnectType", std::int64_t(1)}, {"StorageSavePath", destination}};
    if (!host::plist::writeXmlFile(conditions + "/settings.plist", host::plist::Value(settings)))
        return false;

    // Arrival times of the files under their final names (a rename or a link into the folder).
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    inotify_add_watch(watch, destination.c_str(), IN_MOVED_TO | IN_CREATE);
    std::atomic<bool> watching{true};
    std::mutex lock;
    std::map<std::string, Clock::time_point> landed, added;
    std::thread watcher([&] {
        alignas(inotify_event) char events[8192];
        while (watching) {
            const ssize_t got = read(watch, events, sizeof events);
            if (got <= 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            const auto now = Clock::now();
            for (char* p = events; p < events + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                std::string name = event->len ? event->name : "";
                if (name.size() > 4 && name.compare(name.size() - 4, 4, ".___") != 0) {
                    std::lock_guard<std::mutex> hold(lock);
                    landed.emplace(name, now);
                }
                p += sizeof(inotify_event) + event->len;
            }
        }
    });

    camsim::Simulator sim(cameraOptions(socket));
    sim.setEventSink([&](const std::string& line) {
        unsigned handle = 0;
        char name[64] = {};
        if (std::sscanf(line.c_str(), "object-added %u %63s", &handle, name) == 2) {
            std::lock_guard<std::mutex> hold(lock);
            added.emplace(name, Clock::now());
        }
    });
    bool ok = sim.start();
    SetModulePath((std::string(BENCH_RESOURCES_DIR) + "/Ravel.bundle").c_str());
    auto service = std::make_unique<CImageCaptureTetherService>();
    auto wait = [&](auto done, double seconds) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && Clock::now() < deadline)
            host::RunLoop::main().runFor(0.005);
        return done();
    };
    ok = ok && !service->StartFailed() && wait([&] { return service->Devices().IsConnected(); }, 20);
    for (int shot = 1; ok && shot <= kShots; ++shot) {
        char raw[32], jpeg[32];
        std::snprintf(raw, sizeof raw, "KRVL%04d.RQX", shot);
        std::snprintf(jpeg, sizeof jpeg, "KRVL%04d.JPG", shot);
        sim.shoot();
        ok = wait([&] {
            std::lock_guard<std::mutex> hold(lock);
            return landed.count(raw) && landed.count(jpeg);
        }, 20);
        std::lock_guard<std::mutex> hold(lock);
        if (ok) {
            const auto first = std::min(added.count(raw) ? added[raw] : Clock::now(),
                                        added.count(jpeg) ? added[jpeg] : Clock::now());
            times.push_back(since(first, std::max(landed[raw], landed[jpeg])));
        }
    }
    ok = service->Shutdown() && ok;
    service.reset();
    watching = false;
    watcher.join();
    close(watch);
    return ok;
}

} // namespace

int main()
{
    testsupport::TempDir home;
    testsupport::ScopedEnv homeEnv("HOME", home.path()), data("XDG_DATA_HOME", home.path() + "/data"),
        config("XDG_CONFIG_HOME", home.path() + "/config"), tmp("TMPDIR", home.path()),
        kind("KTLPTPIP_KIND", "ethernet"), hosts("KTLPTPIP_HOSTS", std::nullopt);
    const std::string socket = home.file("camera.sock");
    testsupport::ScopedEnv link("KTLPTP_VIRTUAL", socket);

    std::vector<double> sdk, road;
    if (!sdkBaseline(socket, sdk)) {
        std::fprintf(stderr, "SDK baseline failed\n");
        return 1;
    }
    if (!applicationRoad(home, socket, road)) {
        std::fprintf(stderr, "application road failed after %zu shots\n", road.size());
        return 1;
    }
    const Stats s = stats(sdk), r = stats(road);
    std::printf("usb  %d RAW+JPEG pairs of %.0f MB\n", kShots, 2.0 * kFileBytes / (1 << 20));
    std::printf("usb  SDK alone:          median %.1f ms, p95 %.1f ms\n", s.median * 1e3, s.p95 * 1e3);
    std::printf("usb  camera to disk:     median %.1f ms, p95 %.1f ms\n", r.median * 1e3, r.p95 * 1e3);
    std::printf("usb  median added %.1f ms (goal <= %.0f ms, one polling interval); ratio %.2f\n",
                (r.median - s.median) * 1e3, kPollingInterval * 1e3, r.median / s.median);
    return 0;
}
