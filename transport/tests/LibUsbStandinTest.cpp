// The libusb stand-in as a host sees it through libusb's own calls: a simulated camera as a USB still-image
// device, its containers in 512-byte packets with short and zero-length packets, events on the interrupt pipe,
// halts and pauses on demand, the class requests, and the device leaving when the camera is unplugged.
#include <gtest/gtest.h>
#include <libusb.h>

#include <cstring>
#include <optional>

#include "CameraRig.h"
#include "camsim/UsbIds.h"
#include "camsim/VendorCodes.h"
#include "ptp/ByteReader.h"
#include "ptp/ByteWriter.h"
#include "ptp/Codes.h"
#include "ptp/Container.h"

using namespace ktltest;

namespace {

// The top bit of a USB endpoint address marks the direction towards the host, so 0x81 and 0x83 are
// read and 0x02 is written.
constexpr unsigned char kIn = 0x81, kOut = 0x02, kEvents = 0x83;
// The bulk packet size on which the lengths below are built; the first test compares it with the
// endpoint descriptor.
constexpr int kPacket = 512;

using Bytes = std::vector<std::uint8_t>;

// A libusb context over the stand-in's bus with the given cameras listed.
class Bus {
public:
    // The member sets the variable before libusb starts, and is destroyed after the destructor
    // body has shut libusb down.
    explicit Bus(const std::vector<std::string>& sockets) : m_env(sockets, LinkKind::LibUsb)
    {
        EXPECT_EQ(libusb_init(&m_context), 0);
    }
    // Handles must be closed by now. The tests declare their Host after the Bus, so it is
    // destroyed first.
    ~Bus() { libusb_exit(m_context); }

    // Plain copies, which stay good after the device list is freed.
    struct Seen {
        libusb_device_descriptor descriptor;
        std::uint8_t port, address;
    };
    std::vector<Seen> devices()
    {
        std::vector<Seen> seen;
        libusb_device** list = nullptr;
        ssize_t n = libusb_get_device_list(m_context, &list);
        // A negative n, libusb's way to report an error, simply skips the loop.
        for (ssize_t i = 0; i < n; ++i) {
            Seen s{};
            libusb_get_device_descriptor(list[i], &s.descriptor);
            std::uint8_t ports[4] = {};
            // A path of one port means the device hangs directly on the root hub, so ports[0] says
            // all there is.
            EXPECT_EQ(libusb_get_port_numbers(list[i], ports, 4), 1);
            s.port = ports[0];
            s.address = libusb_get_device_address(list[i]);
            seen.push_back(s);
        }
        libusb_free_device_list(list, 1);
        return seen;
    }
    // The first device, opened (and its interface claimed, with the kernel driver detached, when asked).
    libusb_device_handle* open(bool claim = true)
    {
        libusb_device** list = nullptr;
        libusb_device_handle* handle = nullptr;
        if (libusb_get_device_list(m_context, &list) > 0) {
            EXPECT_EQ(libusb_open(list[0], &handle), 0);
        }
        // An open handle keeps its own reference to the device, so dropping the list's references
        // does it no harm.
        libusb_free_device_list(list, 1);
        if (handle && claim) {
            // Has to come before the claim, which otherwise fails as busy while the kernel driver
            // holds the interface.
            libusb_set_auto_detach_kernel_driver(handle, 1);
            EXPECT_EQ(libusb_claim_interface(handle, 0), 0);
        }
        return handle;
    }
    libusb_context* context() { return m_context; }

private:
    DiscoveryEnv m_env;
    libusb_context* m_context = nullptr;
};

// A host driving one device's pipes by hand.
class Host {
public:
    // Takes over the handle and closes it. Null, which Bus::open() returns when there is no
    // device, is skipped on destruction.
    explicit Host(libusb_device_handle* handle) : m_handle(handle) {}
    ~Host()
    {
        if (m_handle) {
            libusb_release_interface(m_handle, 0);
            libusb_close(m_handle);
        }
    }

    int command(std::uint16_t code, std::uint32_t transactionId, std::vector<std::uint32_t> params = {})
    {
        // The container is the 12-byte header and 4 bytes per parameter, far below one packet, so
        // it ends itself with a short packet.
        Bytes c = ptp::encodeParamsContainer(ptp::ContainerType::Command, {code, transactionId, std::move(params)});
        int moved = 0;
        return libusb_bulk_transfer(m_handle, kOut, c.data(), static_cast<int>(c.size()), &moved, 1000);
    }
    // One bulk-in transfer of length bytes.
    int in(Bytes& got, int length, unsigned timeoutMs = 2000)
    {
        got.assign(static_cast<std::size_t>(length), 0);
        int moved = 0;
        int rc = libusb_bulk_transfer(m_handle, kIn, got.data(), length, &moved, timeoutMs);
        // Cut to what arrived even when the transfer failed: the stall, pause and overflow tests
        // look at the bytes that came before the error.
        got.resize(static_cast<std::size_t>(moved));
        return rc;
    }
    // A whole container as a host reads one: transfers of 64 KiB until one ends short.
    Bytes container()
    {
        Bytes whole, piece;
        do {
            // A failure gives an empty result and drops the pieces already read.
            if (in(piece, 64 * 1024) != 0)
                return {};
            // A container that fills the last transfer exactly needs one more, which brings the
            // zero-length packet and ends the loop with an empty piece.
            whole.insert(whole.end(), piece.begin(), piece.end());
        } while (piece.size() == 64 * 1024);
        return whole;
    }
    // Reads the next container whatever it is, so a data phase must have been taken off the pipe
    // first.
    std::optional<ptp::Transaction> response()
    {
        return ptp::decodeParamsContainer(container(), ptp::ContainerType::Response);
    }
    // u16 length, u16 code, then the halted pipes.
    std::pair<std::uint16_t, std::vector<std::uint32_t>> status()
    {
        std::uint8_t answer[64];
        // A class request to the interface with the answer coming back to the host.
        int n = libusb_control_transfer(m_handle, 0xA1, 0x67, 0, 0, answer, sizeof answer, 1000);
        EXPECT_GE(n, 4);
        // A failed request leaves the reader empty, so a negative n is never used as a size.
        ptp::ByteReader r(answer, n < 0 ? 0 : static_cast<std::size_t>(n));
        // The stated length is passed over; the loop below goes by the bytes that really came.
        r.u16();
        std::uint16_t code = r.u16();
        std::vector<std::uint32_t> halted;
        while (r.remaining() >= 4)
            halted.push_back(r.u32());
        return {code, halted};
    }
    int cancel(std::uint32_t transactionId)
    {
        // Two bytes of code and four of transaction identifier make the 6 bytes sent below.
        Bytes data = ptp::ByteWriter().u16(ptp::ev::CancelTransaction).u32(transactionId).take();
        return libusb_control_transfer(m_handle, 0x21, 0x64, 0, 0, data.data(), 6, 1000);
    }
    int reset() { return libusb_control_transfer(m_handle, 0x21, 0x66, 0, 0, nullptr, 0, 1000); }
    libusb_device_handle* handle() { return m_handle; }

private:
    libusb_device_handle* m_handle;
};

// A camera whose pictures are padded to a size, so that a data container has an exact length.
struct Camera {
    explicit Camera(std::uint64_t imageBytes = 0) : rig(LinkKind::LibUsb, "Q-M3", "SN-USB", imageBytes) {}
    CameraRig rig;
    camsim::Simulator& sim() { return rig.sim(); }
    // Opens a session over the host and takes a picture; its handle and bytes.
    std::uint32_t shot(Host& host, Bytes* bytes = nullptr)
    {
        // Opens session 1 under transaction 0, so the tests can number their own transactions from
        // 1.
        EXPECT_EQ(host.command(ptp::op::OpenSession, 0, {1}), 0);
        auto opened = host.response();
        EXPECT_TRUE(opened && opened->code == ptp::rc::OK);
        // Taken on the simulator's side, without a command from the host, so no transaction is
        // spent on it.
        auto handles = sim().shoot();
        EXPECT_EQ(handles.size(), 1u);
        // The expected bytes come straight from the simulator and not over USB, so they can be
        // held against what the pipes deliver.
        if (bytes)
            *bytes = *sim().objectData(handles.at(0));
        return handles.at(0);
    }
};

}  // namespace

TEST(LibUsbStandin, ACameraIsAStillImageDeviceThatLeavesWhenUnpluggedAndComesBackAtItsPort)
{
    Camera a, b;
    testsupport::TempDir dir;
    // A camera's port follows its place in the list. Nobody serves the first socket, so port 1
    // stays empty and the cameras sit at 2 and 3.
    Bus bus({dir.file("nobody.sock"), a.rig.endpoint(), b.rig.endpoint()});
    auto seen = bus.devices();
    ASSERT_EQ(seen.size(), 2u) << "nothing answers at the first socket";
    EXPECT_EQ(seen[0].descriptor.idVendor, camsim::kKorvaluxVendorId);
    EXPECT_EQ(seen[0].descriptor.idProduct, camsim::usbProductId("Q-M3"));
    EXPECT_EQ(seen[0].port, 2);
    EXPECT_EQ(seen[1].port, 3);
    EXPECT_NE(seen[0].address, seen[1].address);

    libusb_device** list = nullptr;
    // This list is kept across the unplugging, so that its stale entry can be opened later on.
    ASSERT_EQ(libusb_get_device_list(bus.context(), &list), 2);
    libusb_config_descriptor* config = nullptr;
    ASSERT_EQ(libusb_get_active_config_descriptor(list[0], &config), 0);
    ASSERT_EQ(config->bNumInterfaces, 1);
    const libusb_interface_descriptor& setting = config->interface[0].altsetting[0];
    // Class 6, subclass 1, protocol 1 is how USB marks a still-image device that speaks PTP.
    EXPECT_EQ(setting.bInterfaceClass, 6);
    EXPECT_EQ(setting.bInterfaceSubClass, 1);
    EXPECT_EQ(setting.bInterfaceProtocol, 1);
    ASSERT_EQ(setting.bNumEndpoints, 3);
    EXPECT_EQ(setting.endpoint[0].wMaxPacketSize, kPacket);
    libusb_free_config_descriptor(config);
    libusb_device_handle* handle = nullptr;
    ASSERT_EQ(libusb_open(list[0], &handle), 0);
    unsigned char text[64];
    // The serial number is expected at string index 3.
    ASSERT_GT(libusb_get_string_descriptor_ascii(handle, 3, text, sizeof text), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(text), "SN-USB");
    // The same claim is made twice: refused here without automatic detaching, granted below with
    // it.
    EXPECT_EQ(libusb_claim_interface(handle, 0), LIBUSB_ERROR_BUSY) << "the kernel holds the interface";
    libusb_set_auto_detach_kernel_driver(handle, 1);
    ASSERT_EQ(libusb_claim_interface(handle, 0), 0);
    EXPECT_EQ(libusb_kernel_driver_active(handle, 0), 0);

    // From here on reading, writing and opening from the old list must each report that the device
    // is gone, not time out.
    a.sim().unplug();
    std::uint8_t buffer[kPacket];
    int moved = 0;
    EXPECT_EQ(libusb_bulk_transfer(handle, kIn, buffer, kPacket, &moved, 2000), LIBUSB_ERROR_NO_DEVICE);
    EXPECT_EQ(libusb_bulk_transfer(handle, kOut, buffer, 12, &moved, 2000), LIBUSB_ERROR_NO_DEVICE);
    libusb_device_handle* stale = nullptr;
    EXPECT_EQ(libusb_open(list[0], &stale), LIBUSB_ERROR_NO_DEVICE);
    libusb_close(handle);
    libusb_free_device_list(list, 1);
    // The second camera is untouched by the first one's leaving.
    ASSERT_EQ(bus.devices().size(), 1u);

    a.sim().plug();
    auto again = bus.devices();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].port, 2);
    EXPECT_NE(again[0].address, seen[0].address) << "a replugged device gets a new address";
}

TEST(LibUsbStandin, ContainersEndWithAShortOrAZeroLengthPacket)
{
    // A data container of exactly 256 packets, then its 12-byte response.
    Camera camera(256 * kPacket - ptp::kContainerHeaderSize);
    Bus bus({camera.rig.endpoint()});
    Host host(bus.open());
    Bytes picture;
    const std::uint32_t handle = camera.shot(host, &picture);
    // Guards the setup: if the container did not end on a packet boundary, no zero-length packet
    // would be due and the cases below would prove nothing.
    ASSERT_EQ(picture.size() + ptp::kContainerHeaderSize, 256u * kPacket);

    struct Case {
        const char* what;
        int transfer;               // each bulk-in transfer's length
        std::vector<int> expected;  // what each transfer brings, up to the response
    };
    // The container is 256 * 512 = 131072 bytes. Transfers of 64 packets take 32768 each, so four
    // come back full and a fifth finds just the zero-length packet. A transfer of 512 packets has
    // room to spare and ends with it. The last 12 bytes are the response in both cases.
    const Case cases[] = {
        {"a transfer that ends full at the end leaves the zero-length packet for the next",
         64 * kPacket,
         {64 * kPacket, 64 * kPacket, 64 * kPacket, 64 * kPacket, 0, 12}},
        {"a longer transfer takes the zero-length packet with it", 512 * kPacket, {256 * kPacket, 12}},
    };
    std::uint32_t tid = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(host.command(ptp::op::GetObject, tid, {handle}), 0);
        Bytes all, piece;
        for (int expected : c.expected) {
            ASSERT_EQ(host.in(piece, c.transfer), 0);
            EXPECT_EQ(static_cast<int>(piece.size()), expected);
            all.insert(all.end(), piece.begin(), piece.end());
        }
        // What was gathered is header, picture and response in a row, so the picture begins after
        // the header and the response is the final 12 bytes.
        EXPECT_TRUE(std::equal(picture.begin(), picture.end(), all.begin() + ptp::kContainerHeaderSize));
        auto response = ptp::decodeParamsContainer(Bytes(all.end() - 12, all.end()), ptp::ContainerType::Response);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->code, ptp::rc::OK);
        // Moves on to the next transaction here, once per case; the overflow check below uses the
        // number that follows.
        EXPECT_EQ(response->transactionId, tid++);
    }

    // A buffer that is no whole number of packets and smaller than the rest: the packet that does not fit is lost.
    ASSERT_EQ(host.command(ptp::op::GetObject, tid, {handle}), 0);
    Bytes piece;
    // Of 612 bytes the first packet takes 512. The second finds room for 100, so the transfer
    // fails and reports the one packet that fitted.
    EXPECT_EQ(host.in(piece, kPacket + 100), LIBUSB_ERROR_OVERFLOW);
    EXPECT_EQ(piece.size(), static_cast<std::size_t>(kPacket));
}

TEST(LibUsbStandin, TransfersToTheDeviceMustKeepThePacketFraming)
{
    Camera camera;
    Bus bus({camera.rig.endpoint()});
    Host host(bus.open());
    // Called for the open session; the picture itself is not used.
    camera.shot(host);
    // SetDevicePropValue of a text with a data phase of exactly one packet.
    auto dataPhase = [](std::uint32_t tid, std::size_t length) {
        ptp::ContainerHeader h;
        // The header announces the full length even when fewer bytes are sent, which is what the
        // second half of the test needs.
        h.length = static_cast<std::uint32_t>(length);
        h.type = ptp::ContainerType::Data;
        h.code = ptp::op::SetDevicePropValue;
        h.transactionId = tid;
        Bytes d(length, 0);
        h.encode(d.data());
        return d;
    };
    int moved = 0;
    ASSERT_EQ(host.command(ptp::op::SetDevicePropValue, 1, {camsim::prop::TestInt32}), 0);
    Bytes whole = dataPhase(1, kPacket);
    // All 512 announced bytes arrive, but in a full packet, so the transfer alone does not mark
    // the end of the container.
    ASSERT_EQ(libusb_bulk_transfer(host.handle(), kOut, whole.data(), kPacket, &moved, 1000), 0);
    EXPECT_EQ(host.command(ptp::op::GetDeviceInfo, 2), LIBUSB_ERROR_PIPE)
        << "a container of whole packets is ended by a zero-length packet";
    // The out pipe alone is halted; the control request still works and names it.
    EXPECT_EQ(host.status().second, std::vector<std::uint32_t>{kOut});
    // Without this the transfer below would fail because of the old halt and prove nothing about
    // the short one.
    ASSERT_EQ(libusb_clear_halt(host.handle(), kOut), 0);

    // Announces 2048 bytes, of which 100 are sent: a short packet says the container is over while
    // 1948 are still due.
    Bytes cutShort = dataPhase(3, 4 * kPacket);
    EXPECT_EQ(libusb_bulk_transfer(host.handle(), kOut, cutShort.data(), 100, &moved, 1000), LIBUSB_ERROR_PIPE)
        << "a short transfer before the container's end";
}

TEST(LibUsbStandin, EventsComeOnTheInterruptPipeWhileTheBulkPipesAreIdle)
{
    Camera camera;
    Bus bus({camera.rig.endpoint()});
    Host host(bus.open());
    const std::uint32_t handle = camera.shot(host);
    std::uint8_t event[64];
    int moved = 0;
    std::vector<ptp::Transaction> events;
    // Drains the pipe until a transfer fails, normally by finding nothing for 300 ms.
    while (libusb_interrupt_transfer(host.handle(), kEvents, event, sizeof event, &moved, 300) == 0) {
        auto e = ptp::decodeParamsContainer(std::span<const std::uint8_t>(event, static_cast<std::size_t>(moved)),
                                            ptp::ContainerType::Event);
        // Decoding each transfer by itself shows that an event is neither split nor joined with
        // the next.
        ASSERT_TRUE(e) << "one event container per transfer";
        events.push_back(*e);
    }
    // Must stop the test here, as the first element is read below.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].code, ptp::ev::ObjectAdded);
    EXPECT_EQ(events[0].params.at(0), handle);
    EXPECT_EQ(libusb_bulk_transfer(host.handle(), kEvents, event, sizeof event, &moved, 100),
              LIBUSB_ERROR_INVALID_PARAM)
        << "the interrupt pipe is no bulk pipe";
}

TEST(LibUsbStandin, AStallGivesTheTransactionUpUntilTheHostClearsIt)
{
    // One mebibyte of picture, so that the stall at 300000 falls well inside the data.
    Camera camera(1u << 20);
    Bus bus({camera.rig.endpoint()});
    Host host(bus.open());
    const std::uint32_t handle = camera.shot(host);
    // Set before the command, so the stall is waiting when the data starts to flow.
    camera.sim().stallUsbData(300000);
    ASSERT_EQ(host.command(ptp::op::GetObject, 1, {handle}), 0);
    Bytes piece;
    std::size_t before = 0;
    int rc = 0;
    while ((rc = host.in(piece, 64 * 1024)) == 0)
        before += piece.size();
    // The loop counts successful transfers in before; the bytes of the failed one are still in
    // piece.
    EXPECT_EQ(rc, LIBUSB_ERROR_PIPE);
    // The stall position counts picture bytes, and the 12-byte header comes on top. 300012 / 512
    // is 585, so the comparison is in whole packets and leaves open how much of the last one
    // arrived.
    EXPECT_EQ((before + piece.size()) / kPacket, 300012u / kPacket) << "halted on the packet of the stall";
    EXPECT_EQ(host.in(piece, kPacket), LIBUSB_ERROR_PIPE) << "halted until cleared";
    // The device has given the transaction up by itself and names the in pipe as halted.
    auto [code, halted] = host.status();
    EXPECT_EQ(code, ptp::rc::TransactionCancelled);
    EXPECT_EQ(halted, std::vector<std::uint32_t>{kIn});
    ASSERT_EQ(libusb_clear_halt(host.handle(), kIn), 0);
    ASSERT_EQ(host.cancel(1), 0) << "a host may cancel what the device gave up already";
    // The cancel leaves the device ready, where the status before it still told of the cancelled
    // transaction.
    EXPECT_EQ(host.status().first, ptp::rc::OK);

    // The rest of the data and its response are gone: the next transaction is answered in step.
    ASSERT_EQ(host.command(ptp::op::GetObjectInfo, 2, {handle}), 0);
    Bytes info = host.container();
    // Stops before an empty or cut container is decoded as a header.
    ASSERT_GE(info.size(), ptp::kContainerHeaderSize);
    EXPECT_EQ(ptp::ContainerHeader::decode(info)->transactionId, 2u);
    // The data was read as its own container, so this read must find the response to the same
    // transaction.
    auto response = host.response();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->transactionId, 2u);
}

TEST(LibUsbStandin, APauseTimesTransfersOutWithoutLosingBytesAndACancelEndsIt)
{
    Camera camera(1u << 20);
    Bus bus({camera.rig.endpoint()});
    Host host(bus.open());
    Bytes picture;
    const std::uint32_t handle = camera.shot(host, &picture);

    // A pause that ends: a transfer meanwhile times out with the whole packets it got, and nothing is lost.
    camera.sim().pauseUsbData(200000, 400);
    ASSERT_EQ(host.command(ptp::op::GetObject, 1, {handle}), 0);
    Bytes all, piece;
    int timeouts = 0;
    for (;;) {
        // Each transfer takes 67072 bytes. The third would end at 201216, so the pause at 200000
        // strikes in its middle, and a timeout has bytes to hand over.
        int rc = host.in(piece, 64 * 1024 + 3 * kPacket, 150);
        // Appended before rc is looked at, because a timed-out transfer brings data too.
        all.insert(all.end(), piece.begin(), piece.end());
        if (rc == LIBUSB_ERROR_TIMEOUT) {
            ++timeouts;
            // A partial packet here would put the following reads out of step with the packet
            // boundaries.
            EXPECT_EQ(piece.size() % kPacket, 0u);
            continue;
        }
        ASSERT_EQ(rc, 0);
        // A transfer that succeeds but is not full marks the container's end.
        if (piece.size() < 64 * 1024 + 3 * kPacket)
            break;
    }
    // A pause of 400 ms outlasts two waits of 150 ms, with 100 ms left over.
    EXPECT_GE(timeouts, 2);
    // The total shows that nothing was lost or repeated around the timeouts; the comparison below
    // also shows the order.
    ASSERT_EQ(all.size(), picture.size() + ptp::kContainerHeaderSize);
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), all.begin() + ptp::kContainerHeaderSize));
    // Takes the response off the pipe, so the second half starts with nothing pending.
    ASSERT_TRUE(host.response());

    // A pause until the host cancels: the rest of the transaction is dropped, and the device is idle again.
    camera.sim().pauseUsbData(200000, 0);
    ASSERT_EQ(host.command(ptp::op::GetObject, 2, {handle}), 0);
    // Bytes are thrown away here; the loop ends at the first failed read, which the pause brings
    // about as a timeout.
    while (host.in(piece, 64 * 1024, 300) == 0) {
    }
    // Names the transaction that is stuck, number 2.
    ASSERT_EQ(host.cancel(2), 0);
    EXPECT_EQ(host.status().first, ptp::rc::OK);
    ASSERT_EQ(host.command(ptp::op::GetObjectInfo, 3, {handle}), 0);
    // Had anything of transaction 2 stayed in the pipe, this read would have found it first.
    EXPECT_EQ(ptp::ContainerHeader::decode(host.container())->transactionId, 3u);
    ASSERT_TRUE(host.response());
}

TEST(LibUsbStandin, DeviceResetEndsTheSession)
{
    Camera camera;
    Bus bus({camera.rig.endpoint()});
    Host host(bus.open());
    camera.shot(host);
    ASSERT_TRUE(camera.sim().sessionOpen());
    ASSERT_EQ(host.command(ptp::op::OpenSession, 0, {1}), 0);
    // Shows that a second opening is refused while the session lasts, so the success at the end
    // can be put down to the reset.
    EXPECT_EQ(host.response()->code, ptp::rc::SessionAlreadyOpen);
    ASSERT_EQ(host.reset(), 0);
    EXPECT_EQ(host.status().first, ptp::rc::OK);
    ASSERT_EQ(host.command(ptp::op::OpenSession, 0, {1}), 0);
    // The same command now succeeds: the reset closed the session itself and did not just empty
    // the pipes.
    EXPECT_EQ(host.response()->code, ptp::rc::OK);
}
