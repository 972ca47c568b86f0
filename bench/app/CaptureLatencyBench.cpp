// Capture-to-disk latency of RAW+JPEG pairs of 2 x 10 MB shot on an in-process camera simulator, over the virtual
// USB link and over PTP/IP on a loopback address. Each shot comes a random time after the last pair landed, drawn
// evenly over one whole interval of the image thread's poll (0 to 50 ms over USB, 0 to 100 ms over the network),
// so that shots fall at every phase of the poll alike. Two roads from the simulator's object-added of a shot's
// first file to both files under their final names in the destination folder:
// - the SDK and the same writes: RSDK_ReadImageInfo and RSDK_ReadImage (with the deletion) for each file as soon
//   as the camera has it, each file written into the destination with the call the application saves with
//   (WriteReceivedFile: a temporary file, then a rename);
// - the application: bridge, SDK, transport and the tether service's polling, naming and saving.
// For each the median and 95th percentile, and apart the poll wait (object-added to the read of the first file:
// for the application the poll that found it, from the service's debug log), the transfers and the writes
// (temporary file created to final name, from inotify). The ratio application / SDK with the writes is the
// application's own cost, the poll wait included. The image thread's intervals are fixed (50 ms over USB, 100 ms
// between passes over the network): a shot at a random phase waits half an interval for its poll on average,
// whatever the application's speed. The output states which part of each figure these waits set.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "camsim/Simulator.h"
#include "files/ReceivedFileWriter.h"
#include "host/Bundle.h"
#include "host/PropertyList.h"
#include "host/RunLoop.h"
#include "platform/DebugLog.h"
#include "platform/ModulePath.h"
#include "sdk/RSDKAPI.h"
#include "testsupport/Loopback.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "tether/CImageCaptureTetherService.h"

namespace {

using Clock = std::chrono::system_clock;         // the service's debug log stamps wall-clock time
constexpr std::uint64_t kFileBytes = 10u << 20;  // each file of a pair
constexpr int kShots = 40;
constexpr long kUsbPollMs = 50, kNetworkWaitMs = 100;  // the image thread's intervals

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One shot: object-added of its first file to both files in place, and its parts (milliseconds).
struct Shot {
    double total = 0, wait = 0, transfers = 0, writes = 0;
};

struct Link {
    bool usb;
    std::string endpoint;  // the socket, or the loopback address
    const char* name() const { return usb ? "usb" : "ptpip"; }
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(double(values.size()) * p))];
}

template <class Field>
double median(const std::vector<Shot>& shots, Field field)
{
    std::vector<double> values;
    for (const Shot& s : shots)
        values.push_back(s.*field);
    return percentile(values, 0.5);
}

camsim::Options cameraOptions(const Link& link)
{
    camsim::Options options;
    options.model = "Q-M3";
    options.kind = camsim::ImageKind::RawJpeg;
    options.imageBytes = kFileBytes;
    (link.usb ? options.usbSocket : options.ptpipAddress) = link.endpoint;
    return options;
}

// The object-added times of the simulator's files by name, in order.
struct Added {
    std::mutex lock;
    std::vector<Clock::time_point> times;
    std::map<std::string, Clock::time_point> byName;
    void attach(camsim::Simulator& sim)
    {
        sim.setEventSink([this](const std::string& line) {
            unsigned handle = 0;
            char name[64] = {};
            if (std::sscanf(line.c_str(), "object-added %u %63s", &handle, name) == 2) {
                std::lock_guard<std::mutex> hold(lock);
                times.push_back(Clock::now());
                byName.emplace(name, times.back());
            }
        });
    }
    bool first(std::size_t index, Clock::time_point& at)
    {
        std::lock_guard<std::mutex> hold(lock);
        if (times.size() <= index)
            return false;
        at = times[index];
        return true;
    }
};

void pause(std::chrono::microseconds delay) { std::this_thread::sleep_for(delay); }

// Each road removes a shot's files once both are in place, outside the timing: every write then goes into the
// page cache in the same state, whichever road and shot it belongs to.
void removeAll(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
        unlink(path.c_str());
}

// The SDK alone reading each file as soon as it is listed, and the application's write of it.
bool sdkRoad(const Link& link, const std::string& destination, const std::vector<std::chrono::microseconds>& delays,
             std::vector<Shot>& shots)
{
    host::Bundle* bundle = host::Bundle::open(std::string(BENCH_RESOURCES_DIR) + "/QVLMAPI.bundle");
    camsim::Simulator sim(cameraOptions(link));
    Added added;
    added.attach(sim);
    if (!bundle || !sim.start() || RSDK_Init(bundle) != 0)
        return false;
    long n = 0;
    std::string address = link.endpoint;
    const long found = link.usb ? RSDK_Detect(RSDK_INTERFACE_USB, nullptr, nullptr, &n)
                                : RSDK_Detect(RSDK_INTERFACE_IP_ADDRESS, address.data(), nullptr, &n);
    char device[] = "IDEX:0";
    long mode = 0;
    RSDK_HANDLE h = nullptr;
    bool ok = found == 0 && n == 1 && RSDK_OpenEx(device, &h, &mode, nullptr) == 0;
    std::vector<unsigned char> buffer(kFileBytes + (1u << 20));
    for (int shot = 0; ok && shot < int(delays.size()); ++shot) {
        std::vector<std::string> written;
        pause(delays[std::size_t(shot)]);
        ok = sim.shoot().size() == 2;
        Clock::time_point start;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (ok && !added.first(std::size_t(2 * shot), start))
            ok = Clock::now() < deadline;
        Shot s;
        Clock::time_point mark = start;
        for (int file = 0; ok && file < 2; ++file) {
            RSDK_ImageInformation info{};
            while (ok && (RSDK_ReadImageInfo(h, &info) != 0 || info.lDataSize <= 0))
                ok = Clock::now() < deadline;
            const auto listed = Clock::now();
            (file == 0 ? s.wait : s.transfers) += ms(listed - mark);
            ok = ok && std::size_t(info.lDataSize) <= buffer.size() &&
                 RSDK_ReadImage(h, buffer.data(), static_cast<unsigned long>(info.lDataSize)) == 0;
            const auto read = Clock::now();
            s.transfers += ms(read - listed);
            const std::string path = destination + "/" + std::string(info.strFileName, strnlen(info.strFileName, 32));
            ok = ok &&
                 WriteReceivedFile(path, buffer.data(), std::size_t(info.lDataSize), false) == WriteOutcome::Saved;
            mark = Clock::now();
            s.writes += ms(mark - read);
            written.push_back(path);
        }
        s.total = ms(mark - start);
        shots.push_back(s);
        removeAll(written);
    }
    if (h)
        RSDK_Close(h);
    RSDK_Exit();
    bundle->release();
    return ok;
}

// The times of the service's debug-log lines with this text, from the log's "YYYY/MM/DD hh:mm:ss.mmm " stamps.
std::vector<Clock::time_point> logTimes(const std::string& log, const std::string& text)
{
    std::vector<Clock::time_point> times;
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        std::tm t{};
        int milliseconds = 0;
        if (line.find(text) == std::string::npos ||
            std::sscanf(line.c_str(), "%d/%d/%d %d:%d:%d.%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                        &t.tm_sec, &milliseconds) != 7)
            continue;
        t.tm_year -= 1900;
        t.tm_mon -= 1;
        t.tm_isdst = -1;
        times.push_back(Clock::from_time_t(std::mktime(&t)) + std::chrono::milliseconds(milliseconds));
    }
    return times;
}

// The application road: object-added of the first file to both files under their final names.
bool applicationRoad(const Link& link, const testsupport::TempDir& home, const std::string& destination,
                     const std::vector<std::chrono::microseconds>& delays, std::vector<Shot>& shots)
{
    const std::string conditions = home.path() + "/data/com.korvalux/KORVALUX Ombrix/CONDITIONS";
    std::string command = "mkdir -p '" + conditions + "'";
    if (std::system(command.c_str()) != 0)
        return false;
    host::plist::Dictionary settings = {{"TransferJPEG", true},
                                        {"TransferRAW", true},
                                        {"CardJPEG", true},
                                        {"CardRAW", true},
                                        {"ConnectType", std::int64_t(link.usb ? 1 : 0x20)},
                                        {"WiFiDetectionMethod", std::int64_t(link.usb ? 0 : 1)},
                                        {"CameraIPAddress", link.usb ? std::string() : link.endpoint},
                                        {"StorageSavePath", destination}};
    if (!host::plist::writeXmlFile(conditions + "/settings.plist", host::plist::Value(settings)))
        return false;
    const std::string log = home.file("service.log");
    InitLogFile(log.c_str());

    // Temporary files created and final names arriving (a rename into the folder).
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    inotify_add_watch(watch, destination.c_str(), IN_MOVED_TO | IN_CREATE);
    std::atomic<bool> watching{true};
    std::mutex lock;
    std::map<std::string, std::vector<Clock::time_point>> created;  // by base name: both files of a pair share it
    std::map<std::string, Clock::time_point> landed;
    std::thread watcher([&] {
        alignas(inotify_event) char events[8192];
        while (watching) {
            const ssize_t got = read(watch, events, sizeof events);
            if (got <= 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                continue;
            }
            const auto now = Clock::now();
            for (char* p = events; p < events + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                const std::string name = event->len ? event->name : "";
                const std::size_t dot = name.rfind('.');
                const std::string base = name.substr(0, dot);
                std::lock_guard<std::mutex> hold(lock);
                if (name.size() > 4 && name.compare(name.size() - 4, 4, ".___") == 0 && (event->mask & IN_CREATE))
                    created[base].push_back(now);
                else if (event->mask & IN_MOVED_TO)
                    landed.emplace(name, now);
                p += sizeof(inotify_event) + event->len;
            }
        }
    });

    camsim::Simulator sim(cameraOptions(link));
    Added added;
    added.attach(sim);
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
    struct Names {
        std::string raw, jpeg;
    };
    std::vector<Names> names;
    for (int shot = 1; ok && shot <= int(delays.size()); ++shot) {
        // The main loop keeps turning until the shot, as the application's does.
        const auto due = std::chrono::steady_clock::now() + delays[std::size_t(shot - 1)];
        while (std::chrono::steady_clock::now() < due)
            host::RunLoop::main().runFor(std::chrono::duration<double>(due - std::chrono::steady_clock::now()).count());
        char raw[32], jpeg[32];
        std::snprintf(raw, sizeof raw, "KRVL%04d.RQX", shot);
        std::snprintf(jpeg, sizeof jpeg, "KRVL%04d.JPG", shot);
        sim.shoot();
        ok = wait(
            [&] {
                std::lock_guard<std::mutex> hold(lock);
                return landed.count(raw) && landed.count(jpeg);
            },
            20);
        names.push_back({raw, jpeg});
        removeAll({destination + "/" + raw, destination + "/" + jpeg});
    }
    ok = service->Shutdown() && ok;
    service.reset();
    InitLogFile(nullptr);
    watching = false;
    watcher.join();
    close(watch);

    // The poll that found each shot's first file: the first "find new image" at or after its object-added (the
    // log keeps milliseconds).
    const std::vector<Clock::time_point> found = logTimes(log, "find new image!!");
    for (const Names& n : names) {
        std::lock_guard<std::mutex> hold(added.lock);
        const auto first = std::min(added.byName[n.raw], added.byName[n.jpeg]);
        const auto last = std::max(landed[n.raw], landed[n.jpeg]);
        const auto poll = std::find_if(found.begin(), found.end(),
                                       [&](Clock::time_point t) { return t + std::chrono::milliseconds(1) > first; });
        Shot s;
        s.total = ms(last - first);
        s.wait = poll == found.end() ? 0 : std::max(0.0, ms(*poll - first));
        // A file's write: its temporary file created (the latest of its base name before it landed) to its final
        // name in place.
        auto writeOf = [&](const std::string& name) {
            const Clock::time_point at = landed[name];
            Clock::time_point start = at;
            for (const Clock::time_point t : created[name.substr(0, name.rfind('.'))])
                if (t <= at)
                    start = t;
            return ms(at - start);
        };
        s.writes = writeOf(n.raw) + writeOf(n.jpeg);
        s.transfers = s.total - s.wait - s.writes;
        shots.push_back(s);
    }
    return ok;
}

}  // namespace

int main()
{
    // The delays of each link, drawn evenly over one interval of its poll (to the microsecond).
    auto delaysOver = [](long intervalMs, unsigned seed) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<long> delay(0, intervalMs * 1000 - 1);
        std::vector<std::chrono::microseconds> delays(kShots);
        for (auto& d : delays)
            d = std::chrono::microseconds(delay(random));
        return delays;
    };

    std::printf("Capture to disk: RAW+JPEG pairs of 2 x %.0f MB, %d shots per link, each a random time after the last "
                "pair landed, drawn evenly over one poll interval.\n"
                "The image thread's intervals are fixed: it polls the camera every %ld ms over USB and waits %ld ms "
                "between passes over the network,\nso its poll wait averages about half of that whatever the "
                "application's speed. Times in ms, from object-added of a shot's first file to both files in place;\n"
                "each road removes a shot's files before the next shot, so that all writes meet the page cache alike.\n"
                "Medians of the parts: the poll wait (to the read of the first file; for the application the poll "
                "that found it, from its log),\nthe writes (temporary file to final name) and the transfers (the rest:"
                " the SDK's reads, and for the application its preview read, naming and announcements).\n\n",
                double(kFileBytes) / (1 << 20), kShots, kUsbPollMs, kNetworkWaitMs);
    std::printf("%-6s %-18s %8s %8s %10s %10s %8s\n", "link", "road", "median", "p95", "poll wait", "transfers",
                "writes");
    int status = 0;
    for (bool usb : {true, false}) {
        testsupport::TempDir home;
        // A home, runtime folder and single-instance lock of the benchmark's own, never the user's session's.
        std::vector<std::unique_ptr<testsupport::ScopedEnv>> isolated;
        testsupport::isolateBridgeHostEnvironment(home.path(), isolated);
        const Link link{usb, usb ? home.file("camera.sock") : testsupport::uniqueLoopbackAddress()};
        testsupport::ScopedEnv virtualLink("KTLPTP_VIRTUAL",
                                           usb ? std::optional<std::string>(link.endpoint) : std::nullopt);
        testsupport::ScopedEnv hosts("KTLPTPIP_HOSTS", usb ? std::nullopt : std::optional<std::string>(link.endpoint));
        const std::string destination = home.file("Tethered");
        mkdir(destination.c_str(), 0755);

        const long interval = usb ? kUsbPollMs : kNetworkWaitMs;
        const std::vector<std::chrono::microseconds> delays = delaysOver(interval, usb ? 20240517u : 20240518u);
        std::vector<Shot> sdk, app;
        if (!sdkRoad(link, destination, delays, sdk)) {
            std::fprintf(stderr, "%s: SDK road failed after %zu shots\n", link.name(), sdk.size());
            status = 1;
            continue;
        }
        if (!applicationRoad(link, home, destination, delays, app)) {
            std::fprintf(stderr, "%s: application road failed after %zu shots\n", link.name(), app.size());
            status = 1;
            continue;
        }
        for (const auto& [road, shots] : {std::pair{"SDK + same writes", &sdk}, std::pair{"application", &app}}) {
            std::vector<double> totals;
            for (const Shot& s : *shots)
                totals.push_back(s.total);
            std::printf("%-6s %-18s %8.1f %8.1f %10.1f %10.1f %8.1f\n", link.name(), road, percentile(totals, 0.5),
                        percentile(totals, 0.95), median(*shots, &Shot::wait), median(*shots, &Shot::transfers),
                        median(*shots, &Shot::writes));
        }
        const double ratio = median(app, &Shot::total) / median(sdk, &Shot::total);
        std::vector<double> appOwn, sdkOwn;
        for (const Shot& s : app)
            appOwn.push_back(s.total - s.wait);
        for (const Shot& s : sdk)
            sdkOwn.push_back(s.total - s.wait);
        std::printf("%-6s application / SDK + same writes: %.2f; without the poll wait: %.2f (median %.1f ms vs "
                    "%.1f ms); the poll interval is %ld ms\n",
                    link.name(), ratio, percentile(appOwn, 0.5) / percentile(sdkOwn, 0.5), percentile(appOwn, 0.5),
                    percentile(sdkOwn, 0.5), interval);
        double waited = 0;
        for (const Shot& s : app)
            waited += s.wait;
        std::printf(
            "%-6s fixed waits: the image thread's %ld ms interval sets the application's poll wait, 0 to %ld "
            "ms and %.1f on average at a random phase (measured: mean %.1f, median %.1f of its median %.1f "
            "ms);\n       the rest of its figures is its own work; the SDK road asks again at once: it has no poll "
            "wait\n\n",
            link.name(), interval, interval, interval / 2.0, app.empty() ? 0 : waited / double(app.size()),
            median(app, &Shot::wait), median(app, &Shot::total));
    }
    return status;
}
