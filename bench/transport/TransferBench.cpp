// Reads one 50 MB object through KTL_PTP_GetObject over each link from an in-process simulator, and copies the
// same bytes over a plain socket of the same kind (TCP on loopback; a Unix socket), in the same run. Prints the
// throughput ratio module / plain copy for each link (the goal is at least 0.9).
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "camsim/Simulator.h"
#include "ktl/KTLFunctions.h"
#include "testsupport/Loopback.h"
#include "testsupport/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint64_t kObjectBytes = 50u << 20;
constexpr int kRounds = 5;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

template <class T>
T bind(void* module, const char* name) {
    void* p = dlsym(module, name);
    if (!p) {
        std::fprintf(stderr, "missing %s\n", name);
        std::exit(1);
    }
    return reinterpret_cast<T>(p);
}

// Best time of kRounds reads of the newest object through the module's exports; 0 on failure.
double moduleTime(bool usb, std::vector<std::uint8_t>& expected) {
    testsupport::TempDir dir;
    camsim::Options o;
    o.imageBytes = kObjectBytes;
    std::string endpoint = usb ? dir.file("bench.sock") : testsupport::uniqueLoopbackAddress();
    if (usb)
        o.usbSocket = endpoint;
    else
        o.ptpipAddress = endpoint;
    camsim::Simulator sim(o);
    if (!sim.start()) {
        std::fprintf(stderr, "simulator: %s\n", sim.error().c_str());
        return 0;
    }
    setenv(usb ? "KTLPTP_VIRTUAL" : "KTLPTPIP_HOSTS", endpoint.c_str(), 1);
    std::string path = std::string(KTL_BENCH_RESOURCES_DIR) + (usb ? "/KTLPTP.dylib" : "/KTLPTPIP.dylib");
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 0;
    }
    auto enumDevice = bind<KTL_EnumDevice_t>(module, "KTL_EnumDevice");
    auto open = bind<KTL_Open_t>(module, "KTL_Open");
    auto openSession = bind<KTL_PTP_OpenSession_t>(module, "KTL_PTP_OpenSession");
    auto getObject = bind<KTL_PTP_GetObject_t>(module, "KTL_PTP_GetObject");
    auto closeSession = bind<KTL_PTP_CloseSession_t>(module, "KTL_PTP_CloseSession");
    auto close = bind<KTL_Close_t>(module, "KTL_Close");

    _KTL_ENUM_PARAM p;
    std::memset(&p, 0, sizeof p);
    p.dwUsbEnumMode = KTL_USB_ENUM_MODE;
    p.dwUsbVendorID = KORVALUX_VENDOR_ID;
    p.dwNetworkInterface = usb ? 0 : KTL_NETWORK_BY_DETECTION;
    const void* devices[4];
    if (enumDevice(&p, sizeof p, devices, 4, 3000) != 1)
        return 0;
    const void* session = open(devices[0]);
    if (!session || openSession(session, 5000) != 0)
        return 0;
    auto handles = sim.shoot();
    auto data = sim.objectData(handles.at(0));
    expected = *data;
    std::vector<std::uint8_t> buffer(expected.size());
    double best = 1e9;
    for (int i = 0; i < kRounds; ++i) {
        unsigned size = static_cast<unsigned>(buffer.size());
        auto start = Clock::now();
        if (getObject(session, handles[0], buffer.data(), &size, 60000) != 0 || size != expected.size())
            return 0;
        best = std::min(best, seconds(Clock::now() - start));
    }
    if (buffer != expected)
        return 0;
    closeSession(session, 5000);
    close(session);
    return best;
}

// Best time of kRounds plain copies of the bytes over a fresh connection of the same kind.
double plainTime(bool unixSocket, const std::vector<std::uint8_t>& bytes) {
    testsupport::TempDir dir;
    int listener = ::socket(unixSocket ? AF_UNIX : AF_INET, SOCK_STREAM, 0);
    sockaddr_storage storage{};
    socklen_t len = 0;
    if (unixSocket) {
        auto* a = reinterpret_cast<sockaddr_un*>(&storage);
        a->sun_family = AF_UNIX;
        std::strncpy(a->sun_path, dir.file("plain.sock").c_str(), sizeof a->sun_path - 1);
        len = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&storage);
        a->sin_family = AF_INET;
        inet_pton(AF_INET, testsupport::uniqueLoopbackAddress().c_str(), &a->sin_addr);
        len = sizeof *a;
    }
    if (::bind(listener, reinterpret_cast<sockaddr*>(&storage), len) != 0 || ::listen(listener, 4) != 0)
        return 0;
    getsockname(listener, reinterpret_cast<sockaddr*>(&storage), &len);
    std::vector<std::uint8_t> into(bytes.size());
    double best = 1e9;
    for (int i = 0; i < kRounds; ++i) {
        std::thread writer([&] {
            int c = ::accept(listener, nullptr, nullptr);
            std::size_t done = 0;
            while (done < bytes.size()) {
                ssize_t r = ::send(c, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
                if (r <= 0)
                    break;
                done += static_cast<std::size_t>(r);
            }
            ::close(c);
        });
        int s = ::socket(unixSocket ? AF_UNIX : AF_INET, SOCK_STREAM, 0);
        ::connect(s, reinterpret_cast<sockaddr*>(&storage), len);
        auto start = Clock::now();
        std::size_t got = 0;
        while (got < into.size()) {
            ssize_t r = ::recv(s, into.data() + got, into.size() - got, 0);
            if (r <= 0)
                break;
            got += static_cast<std::size_t>(r);
        }
        best = std::min(best, seconds(Clock::now() - start));
        ::close(s);
        writer.join();
    }
    ::close(listener);
    return best;
}

} // namespace

int main() {
    int status = 0;
    for (bool usb : {true, false}) {
        std::vector<std::uint8_t> bytes;
        double viaModule = moduleTime(usb, bytes);
        if (viaModule <= 0) {
            std::printf("%s: transfer through the module failed\n", usb ? "virtual USB" : "PTP/IP");
            status = 1;
            continue;
        }
        double plain = plainTime(usb, bytes);
        double mb = static_cast<double>(bytes.size()) / (1 << 20);
        std::printf("%-12s %6.1f MB  module %7.1f MB/s  plain %s %7.1f MB/s  ratio %.2f\n",
                    usb ? "virtual USB" : "PTP/IP", mb, mb / viaModule, usb ? "unix" : "tcp ", mb / plain,
                    plain / viaModule);
    }
    return status;
}
