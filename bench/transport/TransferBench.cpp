// Reads one 50 MB object through KTL_PTP_GetObject over each link from an in-process simulator, and copies the
// same bytes over a plain socket of the same kind (TCP on loopback; a Unix socket) as fast as a plain copy goes,
// in the same run. Prints the throughput ratio module / plain copy for each link: how close the module comes to
// the link (the goal is at least 0.9). The same object over USB through libusb (the libusb stand-in, which this
// benchmark loads in place of the system's libusb, carrying the virtual link's bytes in 512-byte packets) is
// measured against the virtual USB link: the goal is at least 0.95.
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <iterator>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "camsim/ImageFactory.h"
#include "camsim/Simulator.h"
#include "ktl/KTLFunctions.h"
#include "testsupport/Loopback.h"
#include "testsupport/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint64_t kObjectBytes = 50u << 20;
constexpr int kRounds = 10;
constexpr std::size_t kSendChunk = 1 << 20;  // the simulator's data packet payload

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

template <class T>
T bind(void* module, const char* name)
{
    void* p = dlsym(module, name);
    if (!p) {
        std::fprintf(stderr, "missing %s\n", name);
        std::exit(1);
    }
    return reinterpret_cast<T>(p);
}

enum class Link { VirtualUsb, LibUsb, PtpIp };

const char* serialOf(Link link)
{
    return link == Link::VirtualUsb ? "VIRTUAL" : link == Link::LibUsb ? "LIBUSB" : "PTPIP";
}

// Best times of kRounds reads of a new object through the module's exports over each link, the links' rounds
// taken in turn so that they meet the same load of the machine (all links of one module); empty on failure.
std::vector<double> moduleTimes(const std::vector<Link>& links, std::vector<std::uint8_t>& expected)
{
    const bool usb = links.front() != Link::PtpIp;
    testsupport::TempDir dir;
    std::vector<std::unique_ptr<camsim::Simulator>> sims;
    unsetenv("KTLPTP_VIRTUAL");
    unsetenv("USB_STANDIN_DEVICES");
    unsetenv("KTLPTPIP_HOSTS");
    for (Link link : links) {
        camsim::Options o;
        o.imageBytes = kObjectBytes;
        o.serial = serialOf(link);
        std::string endpoint = usb ? dir.file(std::string(serialOf(link)) + ".sock")
                                   : testsupport::uniqueLoopbackAddress();
        (usb ? o.usbSocket : o.ptpipAddress) = endpoint;
        sims.push_back(std::make_unique<camsim::Simulator>(o));
        if (!sims.back()->start()) {
            std::fprintf(stderr, "simulator: %s\n", sims.back()->error().c_str());
            return {};
        }
        setenv(link == Link::VirtualUsb ? "KTLPTP_VIRTUAL"
               : link == Link::LibUsb   ? "USB_STANDIN_DEVICES"
                                        : "KTLPTPIP_HOSTS",
               endpoint.c_str(), 1);
    }
    std::string path = std::string(KTL_BENCH_RESOURCES_DIR) + (usb ? "/KTLPTP.dylib" : "/KTLPTPIP.dylib");
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "%s\n", dlerror());
        return {};
    }
    auto enumDevice = bind<KTL_EnumDevice_t>(module, "KTL_EnumDevice");
    auto deviceInfo = bind<KTL_GetDeviceInfo_t>(module, "KTL_GetDeviceInfo");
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
    const int found = enumDevice(&p, sizeof p, devices, 4, 3000);
    if (found != static_cast<int>(links.size()))
        return {};
    struct Reader {
        const void* session = nullptr;
        std::uint32_t handle = 0;
        double best = 1e9;
    };
    std::vector<Reader> readers(links.size());
    std::vector<std::uint8_t> buffer(kObjectBytes + (1 << 20));
    for (std::size_t i = 0; i < links.size(); ++i) {
        for (int d = 0; d < found && !readers[i].session; ++d) {
            std::vector<std::uint8_t> record(4096);
            auto* info = reinterpret_cast<_KTL_DEVICEINFO*>(record.data());
            std::string serial;
            if (deviceInfo(devices[d], info, 3000) == 0)
                for (int k = 0; k < 256 && info->wszUsbSerialNumber[k]; ++k)
                    serial.push_back(static_cast<char>(info->wszUsbSerialNumber[k]));
            if (!usb || serial == serialOf(links[i]))
                readers[i].session = open(devices[d]);
        }
        if (!readers[i].session || openSession(readers[i].session, 5000) != 0)
            return {};
        readers[i].handle = sims[i]->shoot().at(0);
        expected = *sims[i]->objectData(readers[i].handle);
    }
    for (int round = 0; round < kRounds; ++round)
        for (Reader& r : readers) {
            unsigned size = static_cast<unsigned>(buffer.size());
            auto start = Clock::now();
            if (getObject(r.session, r.handle, buffer.data(), &size, 60000) != 0 || size != expected.size() ||
                !std::equal(expected.begin(), expected.end(), buffer.begin()))
                return {};
            r.best = std::min(r.best, seconds(Clock::now() - start));
        }
    std::vector<double> best;
    for (Reader& r : readers) {
        closeSession(r.session, 5000);
        close(r.session);
        best.push_back(r.best);
    }
    return best;
}

// Writes all of n bytes; false when the peer went away.
bool sendAll(int fd, const std::uint8_t* data, std::size_t n)
{
    for (std::size_t done = 0; done < n;) {
        ssize_t r = ::send(fd, data + done, n - done, MSG_NOSIGNAL);
        if (r <= 0)
            return false;
        done += static_cast<std::size_t>(r);
    }
    return true;
}

// The picture the simulator served, as it holds it: its natural bytes (a JPEG, which ends in the marker FF D9)
// and the zero padding that it makes on demand. Taken from the bytes read, since the simulator's pictures carry
// its serial number and the settings they were shot with.
camsim::GeneratedImage asServed(const std::vector<std::uint8_t>& bytes)
{
    std::size_t natural = bytes.size();
    while (natural > 0 && bytes[natural - 1] == 0)
        --natural;
    return camsim::GeneratedImage(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(natural)),
                                  bytes.size(), {}, 0, 0);
}

// Writes the whole image, each piece made into one reused buffer the way the simulator makes the pieces it
// sends: the plain sender then pays what the simulator pays for the bytes and nothing of a protocol.
bool sendImage(int fd, const camsim::GeneratedImage& image, std::vector<std::uint8_t>& piece)
{
    const std::uint64_t total = image.size();
    for (std::uint64_t done = 0; done < total;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(total - done, piece.size()));
        std::span<std::uint8_t> out(piece.data(), n);
        if (!image.read(done, out) || !sendAll(fd, piece.data(), n))
            return false;
        done += n;
    }
    return true;
}

// Reads exactly n bytes straight into data, at most chunk bytes a call; false when the peer went away.
bool recvAll(int fd, std::uint8_t* data, std::size_t n, std::size_t chunk)
{
    for (std::size_t got = 0; got < n;) {
        ssize_t r = ::recv(fd, data + got, std::min(n - got, chunk), 0);
        if (r <= 0)
            return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

// The fastest plain copy of the bytes over one connection of the same kind, the limit the module is measured
// against: as the module's connection is, the connection is open and warmed up before the rounds; each round
// asks with one byte, and the sender writes the whole object from memory (a piece buffer that stays in the
// cache, as the simulator's does) into the receiver's preallocated buffer, read in large pieces of each of the
// sizes in kReadSizes (which size is fastest depends on the machine). Best time of all rounds; 0 on failure or
// when other bytes arrived.
double plainTime(bool unixSocket, const std::vector<std::uint8_t>& bytes)
{
    const camsim::GeneratedImage image = asServed(bytes);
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
    constexpr int kWarmUp = 1;
    constexpr std::size_t kReadSizes[] = {64u << 10, 1u << 20, kObjectBytes};
    constexpr int kCopies = kWarmUp + kRounds * static_cast<int>(std::size(kReadSizes));
    std::thread writer([&] {
        int c = ::accept(listener, nullptr, nullptr);
        std::uint8_t ask = 0;
        std::vector<std::uint8_t> piece(kSendChunk);
        for (int i = 0; i < kCopies; ++i)
            if (::recv(c, &ask, 1, MSG_WAITALL) != 1 || !sendImage(c, image, piece))
                break;
        ::close(c);
    });
    int s = ::socket(unixSocket ? AF_UNIX : AF_INET, SOCK_STREAM, 0);
    double best = 1e9;
    std::vector<std::uint8_t> into(bytes.size());
    if (::connect(s, reinterpret_cast<sockaddr*>(&storage), len) == 0) {
        const std::uint8_t ask = 1;
        for (int i = 0; i < kCopies; ++i) {
            const std::size_t chunk = kReadSizes[static_cast<std::size_t>(i) % std::size(kReadSizes)];
            auto start = Clock::now();
            if (!sendAll(s, &ask, 1) || !recvAll(s, into.data(), into.size(), chunk)) {
                best = 0;
                break;
            }
            if (i >= kWarmUp)
                best = std::min(best, seconds(Clock::now() - start));
        }
    } else {
        best = 0;
    }
    ::close(s);
    writer.join();
    ::close(listener);
    return best > 0 && into == bytes ? best : 0;
}

}  // namespace

int main()
{
    int status = 0;
    for (bool usb : {true, false}) {
        std::vector<std::uint8_t> bytes;
        std::vector<double> viaModule = moduleTimes({usb ? Link::VirtualUsb : Link::PtpIp}, bytes);
        if (viaModule.empty()) {
            std::printf("%s: transfer through the module failed\n", usb ? "virtual USB" : "PTP/IP");
            status = 1;
            continue;
        }
        double plain = plainTime(usb, bytes);
        if (plain <= 0) {
            std::printf("%s: the plain copy failed\n", usb ? "virtual USB" : "PTP/IP");
            status = 1;
            continue;
        }
        double mb = static_cast<double>(bytes.size()) / (1 << 20);
        std::printf("%-12s %6.1f MB  module %7.1f MB/s  plain %s %7.1f MB/s  ratio %.2f\n",
                    usb ? "virtual USB" : "PTP/IP", mb, mb / viaModule[0], usb ? "unix" : "tcp ", mb / plain,
                    plain / viaModule[0]);
    }
    std::vector<std::uint8_t> bytes;
    std::vector<double> both = moduleTimes({Link::VirtualUsb, Link::LibUsb}, bytes);
    if (both.size() != 2) {
        std::printf("USB (libusb): transfer through the module failed\n");
        return 1;
    }
    double mb = static_cast<double>(bytes.size()) / (1 << 20);
    std::printf("%-12s %6.1f MB  module %7.1f MB/s  virtual USB %7.1f MB/s  ratio %.2f\n", "USB (libusb)", mb,
                mb / both[1], mb / both[0], both[0] / both[1]);
    return status;
}
