#pragma once
// A simulator on its own loopback address or socket, reached over PTP/IP or the virtual USB link by the plain
// test initiator, with the event lines it prints; and readers for the answers the tests look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "TestInitiator.h"
#include "camsim/Simulator.h"
#include "camsim/VendorCodes.h"
#include "ptp/ByteReader.h"
#include "ptp/ByteWriter.h"
#include "ptp/Codes.h"
#include "ptp/Datasets.h"
#include "testsupport/Loopback.h"
#include "testsupport/TempDir.h"

namespace camsim {

using Bytes = std::vector<std::uint8_t>;
using test::Initiator;
namespace op = ptp::op;
namespace rc = ptp::rc;

enum class Link { PtpIp, Usb };

class SimulatorLink : public testing::TestWithParam<Link> {
protected:
    void SetUp() override { startSimulator(Options{}); }
    // The simulator goes first: its threads deliver lines into the members below until it has stopped.
    void TearDown() override { sim.reset(); }

    void startSimulator(Options o)
    {
        sim.reset();
        if (GetParam() == Link::PtpIp)
            o.ptpipAddress = address;
        else
            o.usbSocket = dir.file("camera.sock");
        o.model = "Q-T1";
        o.serial = "SN-42";
        o.deviceVersion = "3.11";
        sim = std::make_unique<Simulator>(o);
        sim->setEventSink([this](const std::string& line) {
            std::lock_guard lock(mutex);
            lines.push_back(line);
            changed.notify_all();
        });
        ASSERT_TRUE(sim->start()) << sim->error();
    }

    std::unique_ptr<Initiator> connect()
    {
        std::string error;
        auto i = GetParam() == Link::PtpIp ? test::connectPtpIp(address, &error)
                                           : test::connectUsb(dir.file("camera.sock"), &error);
        EXPECT_TRUE(i) << error;
        return i;
    }
    std::unique_ptr<Initiator> session()
    {
        auto i = connect();
        if (i) {
            EXPECT_EQ(i->openSession(), rc::OK);
        }
        return i;
    }

    bool waitForLine(const std::string& line)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10),
                                [&] { return std::find(lines.begin(), lines.end(), line) != lines.end(); });
    }
    bool sawLine(const std::string& line)
    {
        std::lock_guard lock(mutex);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    void clearLines()
    {
        std::lock_guard lock(mutex);
        lines.clear();
    }

    testsupport::TempDir dir;
    const std::string address = testsupport::uniqueLoopbackAddress();
    std::unique_ptr<Simulator> sim;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> lines;
};

// The simulator with a session open on it.
class SessionLink : public SimulatorLink {
protected:
    void SetUp() override
    {
        SimulatorLink::SetUp();
        i = session();
        ASSERT_TRUE(i);
    }
    std::unique_ptr<Initiator> i;
};

inline std::vector<std::uint32_t> u32s(const Bytes& data)
{
    ptp::ByteReader r(data);
    auto v = r.u32Array();
    EXPECT_TRUE(r.ok());
    return v;
}

inline std::vector<std::pair<std::uint16_t, std::uint32_t>> changedList(Initiator& i)
{
    auto r = i.transact(op::GetDevicePropValue, {prop::ChangedList});
    EXPECT_EQ(r.code, rc::OK);
    ptp::ByteReader br(r.data);
    std::vector<std::pair<std::uint16_t, std::uint32_t>> out(br.u16());
    for (auto& e : out) {
        e.first = br.u16();
        e.second = br.u32();
    }
    EXPECT_TRUE(br.ok());
    EXPECT_EQ(br.remaining(), 0u);
    return out;
}

inline bool lists(const std::vector<std::pair<std::uint16_t, std::uint32_t>>& l, std::uint16_t code)
{
    return std::any_of(l.begin(), l.end(), [&](auto& e) { return e.first == code; });
}

// Little-endian bytes of an integer of the given width.
inline Bytes le(std::uint64_t v, int width)
{
    Bytes b;
    for (int i = 0; i < width; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
    return b;
}

// A SetDevicePropValue of an integer of the given width; the response code.
inline std::uint16_t setInt(Initiator& i, std::uint16_t code, std::uint64_t v, int width)
{
    Bytes d = le(v, width);
    return i.transact(op::SetDevicePropValue, {code}, &d).code;
}
// A GetDevicePropValue of an unsigned integer (nullopt when refused or of another width).
inline std::optional<std::uint64_t> getInt(Initiator& i, std::uint16_t code, int width)
{
    auto r = i.transact(op::GetDevicePropValue, {code});
    if (r.code != rc::OK || r.data.size() != std::size_t(width))
        return std::nullopt;
    std::uint64_t v = 0;
    for (int k = width - 1; k >= 0; --k)
        v = v << 8 | r.data[std::size_t(k)];
    return v;
}
inline std::optional<std::string> getString(Initiator& i, std::uint16_t code)
{
    auto r = i.transact(op::GetDevicePropValue, {code});
    ptp::ByteReader br(r.data);
    std::string s = br.str();
    if (r.code != rc::OK || !br.ok() || br.remaining() != 0)
        return std::nullopt;
    return s;
}

// The object information of a settings restore as the host sends it: ObjectFormat 0x5000 and the size, four
// empty strings, then zero padding to 1076 bytes.
inline Bytes restoreInfo(std::size_t blobSize)
{
    ptp::ObjectInfo up;
    up.objectFormat = kSettingsFormat;
    up.objectCompressedSize = static_cast<std::uint32_t>(blobSize);
    ptp::ByteWriter w;
    up.encode(w);
    Bytes dataset = w.take();
    dataset.resize(1076, 0);
    return dataset;
}

// Waits (up to 5 s) until the condition holds.
inline bool eventually(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

inline std::string linkName(const testing::TestParamInfo<Link>& info)
{
    return info.param == Link::PtpIp ? "PtpIp" : "Usb";
}

}  // namespace camsim
