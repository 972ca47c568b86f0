// Starting the SDK and detecting cameras, against the real transport modules and the camera simulator.
#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "CameraFixture.h"
#include "Framework/CSDKAPI.h"
#include "Framework/Command/CCommandOpenClose.h"
#include "StubFixture.h"
#include "ThreadCount.h"
#include "sdk/RSDKAPI.h"

using sdktest::settled;
using sdktest::threadCount;
using sdktest::threadNames;

namespace {

// Drives RSDK_Init, RSDK_Detect, RSDK_Append, RSDK_GetSerialNo and RSDK_Exit and checks the camera
// list, the recorded errors and the instance pool they leave. The DetectTest cases create
// simulated cameras, which the transports find through environment variables, and then detect
// them; the InitPoolTest cases put in a stub transport or none. RSDK_Detect replaces the list,
// RSDK_Append adds to it and RSDK_GetSerialNo reads it by index. Pool, last error and session
// count belong to the process, so the SDK has to be ended before the next test starts.
struct ErrorPair {
    long api;
    long number;
    bool operator==(const ErrorPair& o) const { return api == o.api && number == o.number; }
};

// Lets a failed comparison print both codes in hex, the form in which they are written in the
// tests.
std::ostream& operator<<(std::ostream& os, const ErrorPair& e)
{
    return os << std::hex << "(0x" << e.api << ", 0x" << e.number << ")";
}

// Starts from zeros, so a call that writes nothing gives (0, 0) and not stale values.
ErrorPair lastError(RSDK_HANDLE h = nullptr)
{
    ErrorPair e{0, 0};
    RSDK_GetErrorNumber(h, &e.api, &e.number);
    return e;
}

// Counts the names that do not begin with a dot; a folder that cannot be opened counts as 0. On
// /proc/self/fd the descriptor held by opendir itself is included, which cancels out when two
// counts are compared.
int entries(const char* folder)
{
    int n = 0;
    if (DIR* d = opendir(folder)) {
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

struct Listed {
    std::string model, serial, address, interface;
    bool valid;
};

// Appends over both links and returns the records written. The count goes in as the room and comes
// back as the number listed, which can be larger, so the loop is bounded by both: with room 3 and
// four cameras it returns three entries. One record is allocated even for room 0 to keep the
// pointer valid.
std::vector<Listed> appendList(long room)
{
    std::vector<RSDK_DeviceListEntry> records(room > 0 ? room : 1);
    long count = room;
    EXPECT_EQ(RSDK_Append(0x01 | 0x10, nullptr, nullptr, &count, records.data()), 0);
    std::vector<Listed> out;
    for (long i = 0; i < count && i < room; ++i)
        out.push_back({records[i].strModelName, records[i].strSerialNo, records[i].strIPAddress,
                       records[i].strInterface, records[i].bValid != 0});
    return out;
}

class DetectTest : public CameraFixture {
protected:
    void TearDown() override
    {
        // Ends the SDK before the base class destroys the simulators and releases the bundle it
        // was started with. The size check skips tests that have already exited, while a test
        // stopped early by an ASSERT is still cleaned up.
        if (CSDKAPI::GetInstanceSize() > 0)
            RSDK_Exit();
        CameraFixture::TearDown();
    }
    std::string Model(long index)
    {
        char serial[256] = {}, model[256] = {};
        EXPECT_EQ(RSDK_GetSerialNo(index, serial, model), 0);
        return model;
    }
};

}  // namespace

TEST_F(DetectTest, InitLoadsBothTransportsAndBuildsThePool)
{
    ErrorPair before = lastError();
    long n = 7;
    EXPECT_EQ(RSDK_Detect(0x01, nullptr, nullptr, &n), -1);  // before RSDK_Init: nothing runs, nothing recorded
    EXPECT_EQ(n, 0);
    EXPECT_EQ(RSDK_Exit(), -1);
    EXPECT_EQ(lastError(), before);

    ASSERT_EQ(RSDK_Init(m_sdkBundle), 0);
    EXPECT_EQ(CSDKAPI::GetInstanceSize(), 64);
    // The first and the last of the 64 instances stand for the whole pool; each has its own
    // bindings to the two transports.
    for (int i : {0, 63}) {
        CSDKAPI* instance = CSDKAPI::GetInstanceOfIndex(i);
        EXPECT_TRUE(instance->IsInitialize());
        EXPECT_TRUE(instance->m_PTPCmd.Binding(0).IsLoaded());
        EXPECT_TRUE(instance->m_PTPCmd.Binding(1).IsLoaded());
    }
    // The logo detection of the start leaves its failure in place.
    EXPECT_EQ(lastError(), (ErrorPair{0x1011, 0x1002}));
    EXPECT_EQ(RSDK_Exit(), 0);
    EXPECT_EQ(CSDKAPI::GetInstanceSize(), 0);
    // With the pool gone the call fails without recording anything, so the failure left by the
    // start is still the last error.
    EXPECT_EQ(RSDK_GetSerialNo(0, nullptr, nullptr), -1);
    EXPECT_EQ(lastError(), (ErrorPair{0x1011, 0x1002}));
}

TEST_F(DetectTest, UsbCameraIsListedWithModelSerialAndKind)
{
    UsbCamera("Q-M3", "SN-0001");
    ASSERT_EQ(RSDK_Init(m_sdkBundle), 0);
    // Each instance's start clears the list: nothing is listed until the caller detects.
    EXPECT_EQ(RSDK_GetSerialNo(0, nullptr, nullptr), -1);
    EXPECT_EQ(lastError(), (ErrorPair{0x1501, 0x1001}));

    long n = 0;
    ASSERT_EQ(RSDK_Detect(0x01, nullptr, nullptr, &n), 0);
    ASSERT_EQ(n, 1);
    char serial[256] = {}, model[256] = {};
    EXPECT_EQ(RSDK_GetSerialNo(0, serial, model), 0);
    EXPECT_STREQ(serial, "SN-0001");
    EXPECT_STREQ(model, "Q-M3");
    // Either text may be left out with a null pointer, but not both, as FailuresRecordTheirNumbers
    // checks.
    EXPECT_EQ(RSDK_GetSerialNo(0, nullptr, model), 0);

    // This searches both links again; the USB camera is already listed and must not appear a
    // second time.
    auto listed = appendList(4);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].model, "Q-M3");
    EXPECT_EQ(listed[0].serial, "SN-0001");
    EXPECT_EQ(listed[0].address, "");
    EXPECT_EQ(listed[0].interface, "USB");
    EXPECT_TRUE(listed[0].valid);
}

TEST_F(DetectTest, NetworkCameraByAddressAndByDetection)
{
    std::string address;
    NetworkCamera("Q-M5", &address, false);
    ASSERT_EQ(RSDK_Init(m_sdkBundle), 0);
    long n = 0;
    ASSERT_EQ(RSDK_Detect(0x10, nullptr, nullptr, &n), 0);
    EXPECT_EQ(n, 0);  // not among the listed hosts
    // A terminated, writable copy of the address, kept because the detection and the append below
    // both take it.
    std::vector<char> text(address.begin(), address.end());
    text.push_back('\0');
    ASSERT_EQ(RSDK_Detect(0x20, text.data(), nullptr, &n), 0);
    ASSERT_EQ(n, 1);
    // Starts as "x", so that the empty string checked below proves the call wrote the terminator.
    char serial[256] = "x", model[256] = {};
    EXPECT_EQ(RSDK_GetSerialNo(0, serial, model), 0);
    EXPECT_STREQ(serial, "");  // no serial number for a network camera
    EXPECT_STREQ(model, "Q-M5");

    unsigned a = 0, b = 0, c = 0, d = 0;
    ASSERT_EQ(std::sscanf(address.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d), 4);
    char padded[32];
    std::snprintf(padded, sizeof padded, "%03u.%03u.%03u.%03u", a, b, c, d);
    RSDK_DeviceListEntry record{};
    long room = 1;
    ASSERT_EQ(RSDK_Append(0x20, text.data(), nullptr, &room, &record), 0);
    EXPECT_EQ(room, 1);  // already listed: not added twice
    EXPECT_STREQ(record.strIPAddress, padded);
    EXPECT_STREQ(record.strInterface, "ETHER(Ethernet)");
    EXPECT_STREQ(record.strSerialNo, "");

    // Found by detection through the listed hosts, over Wi-Fi this time.
    std::string second;
    NetworkCamera("Q-M6", &second);
    testsupport::ScopedEnv wifi("KTLPTPIP_KIND", "wifi");
    ASSERT_EQ(RSDK_Detect(0x10, nullptr, nullptr, &n), 0);
    // One and not two: the detection replaced the list, so the Q-M5 found by its address is gone.
    // The Wi-Fi label below also shows that the link kind is read when detecting, since RSDK_Init
    // ran while it was still "ethernet".
    ASSERT_EQ(n, 1);
    EXPECT_EQ(Model(0), "Q-M6");
    auto listed = appendList(2);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].interface, "IP(Wi-Fi)");
}

TEST_F(DetectTest, TwoCamerasAreListedInReverseOfTheTransportsOrder)
{
    UsbCamera("Q-M3", "A-1");
    UsbCamera("Q-M7", "B-2");
    std::string first, second;
    NetworkCamera("VLM 90", &first);
    NetworkCamera("Q-M8", &second);
    ASSERT_EQ(RSDK_Init(m_sdkBundle), 0);
    long n = 0;
    ASSERT_EQ(RSDK_Detect(0x01, nullptr, nullptr, &n), 0);
    ASSERT_EQ(n, 2);
    // Made in the order Q-M3, Q-M7, so the camera made last has index 0.
    EXPECT_EQ(Model(0), "Q-M7");
    EXPECT_EQ(Model(1), "Q-M3");

    ASSERT_EQ(RSDK_Detect(0x10, nullptr, nullptr, &n), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(Model(0), "Q-M8");
    EXPECT_EQ(Model(1), "VLM 90");

    // Both transports at once: the network devices come first in the handle list when collected first, so the
    // order across transports is not fixed; each transport's own pair stays reversed.
    ASSERT_EQ(RSDK_Detect(0x11, nullptr, nullptr, &n), 0);
    // Two from each link: 0x11 joins 0x01 for USB and 0x10 for the listed network hosts.
    ASSERT_EQ(n, 4);

    // Append keeps what is listed and writes at most the room.
    auto listed = appendList(3);
    EXPECT_EQ(listed.size(), 3u);
    long count = 2;
    RSDK_DeviceListEntry two[2];
    ASSERT_EQ(RSDK_Append(0x11, nullptr, nullptr, &count, two), 0);
    // The count comes back as the number listed, not the number written: 4, although there was
    // room for two records. A caller must not use it as the bound of its own array.
    EXPECT_EQ(count, 4);
}

TEST_F(DetectTest, ModelNameFilterKeepsExactMatchesOnly)
{
    UsbCamera("Q-M3", "A-1");
    UsbCamera("Q-M30", "B-2");
    ASSERT_EQ(RSDK_Init(m_sdkBundle), 0);
    struct Case {
        const char* filter;
        std::vector<std::string> models;
    } cases[] = {
        {"Q-M3", {"Q-M3"}}, {"Q-M30", {"Q-M30"}}, {"Q-M", {}}, {"", {"Q-M30", "Q-M3"}}, {nullptr, {"Q-M30", "Q-M3"}},
    };
    // A null filter and an empty one both let every camera through, and "Q-M" shows that a common
    // prefix is not a match. For the null case the string serves just the failure message. The
    // count starts at -1, so a call that leaves it unwritten is noticed.
    for (const auto& c : cases) {
        std::string filter = c.filter == nullptr ? "" : c.filter;
        std::vector<char> text(filter.begin(), filter.end());
        text.push_back('\0');
        long n = -1;
        ASSERT_EQ(RSDK_Detect(0x01, nullptr, c.filter == nullptr ? nullptr : text.data(), &n), 0) << filter;
        ASSERT_EQ(n, static_cast<long>(c.models.size())) << filter;
        for (long i = 0; i < n; ++i)
            EXPECT_EQ(Model(i), c.models[i]) << filter;
    }
}

TEST_F(DetectTest, SomeModelsAreListedOnlyUnderTheSdksOwnName)
{
    UsbCamera("Q-M2", "A-1");
    UsbCamera("Q-M3", "B-2");
    ASSERT_EQ(RSDK_Init(m_sdkBundle), 0);
    long n = 0;
    ASSERT_EQ(RSDK_Detect(0x01, nullptr, nullptr, &n), 0);
    EXPECT_EQ(n, 2);
    ASSERT_EQ(RSDK_Exit(), 0);

    // The same modules beside an SDK bundle of another name.
    testsupport::TempDir other;
    std::filesystem::create_directories(other.file("Other.bundle/Contents/MacOS"));
    // The transports are looked up in the folder that holds the bundle, just as QVLMAPI.bundle
    // lies beside them in the resources folder. Links keep the modules the same, so the bundle's
    // name is what differs between the two starts.
    for (const char* name : {"KTLPTP.dylib", "KTLPTPIP.dylib"})
        std::filesystem::create_symlink(sdktest::resourcesPath() + "/" + name, other.file(name));
    host::Bundle* bundle = host::Bundle::open(other.file("Other.bundle"));
    ASSERT_NE(bundle, nullptr);
    ASSERT_EQ(RSDK_Init(bundle), 0);
    ASSERT_EQ(RSDK_Detect(0x01, nullptr, nullptr, &n), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(Model(0), "Q-M3");
    ASSERT_EQ(RSDK_Exit(), 0);
    // Released after RSDK_Exit, because the SDK was started with this bundle.
    bundle->release();
}

TEST_F(DetectTest, FailuresRecordTheirNumbers)
{
    ASSERT_EQ(RSDK_Init(m_sdkBundle), 0);
    char buffer[256] = {};
    long n = 5;
    // Run in this order: the serial-number checks before and after a detection.
    struct Step {
        const char* name;
        std::function<long()> call;
        ErrorPair error;
    } steps[] = {
        {"serial number before detection", [&] { return RSDK_GetSerialNo(0, buffer, buffer); }, {0x1501, 0x1001}},
        {"detection without a count", [&] { return RSDK_Detect(0x01, nullptr, nullptr, nullptr); }, {0x1010, 0x1002}},
        {"append without a count",
         [&] { return RSDK_Append(0x01, nullptr, nullptr, nullptr, nullptr); },
         {0x1012, 0x1002}},
        {"serial number, still no detection", [&] { return RSDK_GetSerialNo(0, buffer, buffer); }, {0x1501, 0x1001}},
        {"logo detection without a name", [&] { return RSDK_Detect_Logo(nullptr, buffer, 0, &n); }, {0x1011, 0x1002}},
        {"logo detection", [&] { return RSDK_Detect_Logo(buffer, buffer, 0, &n); }, {0x1011, 0x1005}},
    };
    for (auto& step : steps) {
        // The error is read straight after its call, since the next failure replaces it.
        EXPECT_EQ(step.call(), -1) << step.name;
        EXPECT_EQ(lastError(), step.error) << step.name;
    }
    // It began as 5, and the two logo detections are the steps that were given it, so one of them
    // cleared it despite failing.
    EXPECT_EQ(n, 0);

    // After a detection that found nothing (over USB: it waits 400 ms for devices to settle).
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(RSDK_Detect(0x01, nullptr, nullptr, &n), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    EXPECT_EQ(n, 0);
    // Once a detection has run, a bad index gives 0x1002, even with an empty list; before it the
    // same call gave 0x1001.
    EXPECT_EQ(RSDK_GetSerialNo(-1, buffer, buffer), -1);
    EXPECT_EQ(lastError(), (ErrorPair{0x1501, 0x1002}));
    EXPECT_EQ(RSDK_GetSerialNo(0, buffer, buffer), -1);
    EXPECT_EQ(lastError(), (ErrorPair{0x1501, 0x1002}));
    UsbCamera("Q-M3", "A-1");
    ASSERT_EQ(RSDK_Detect(0x01, nullptr, nullptr, &n), 0);
    // The camera is listed, so the refusal comes from both pointers being null. Without a
    // detection this call gives 0x1001, so that check comes before the one on the pointers.
    EXPECT_EQ(RSDK_GetSerialNo(0, nullptr, nullptr), -1);
    EXPECT_EQ(lastError(), (ErrorPair{0x1501, 0x1002}));
}

TEST_F(DetectTest, ExitWithACameraOpenFailsAndStillEndsThePool)
{
    ASSERT_EQ(RSDK_Init(m_sdkBundle), 0);
    // Counts a session as open without opening a camera, which is enough to make the exit fail.
    CCommandOpenClose::AddSession();
    EXPECT_EQ(RSDK_Exit(), -1);
    EXPECT_EQ(lastError(), (ErrorPair{0x1002, 0x1001}));
    EXPECT_EQ(CSDKAPI::GetInstanceSize(), 0);
    // Takes the made-up session away again, so that the last exit of this test has nothing open to
    // fail on.
    CCommandOpenClose::InitializeSessionInfo();
    // The next start is a full one again.
    ASSERT_EQ(RSDK_Init(m_sdkBundle), 0);
    EXPECT_EQ(RSDK_Exit(), 0);
}

TEST_F(DetectTest, EveryThreadEndsAndNothingLeaksAcrossDetections)
{
    UsbCamera("Q-M3", "A-1");
    std::string address;
    NetworkCamera("Q-M5", &address);
    // Taken with the simulators already running, so their threads are in the baseline and the
    // count after RSDK_Exit has to come back to it.
    const int threadsBefore = settled(threadCount);
    ASSERT_EQ(RSDK_Init(m_sdkBundle), 0);
    long n = 0;
    ASSERT_EQ(RSDK_Detect(0x11, nullptr, nullptr, &n), 0);  // warm-up: the transports' first use
    ASSERT_EQ(n, 2);
    auto fdCount = [] { return entries("/proc/self/fd"); };
    const int threads = settled(threadCount);
    const int fds = settled(fdCount);
    // Bytes in allocated blocks, read after the warm-up so that one-time allocations are in the
    // baseline. The margin of 16 * 1024 bytes over 200 detections leaves about 81 bytes for each.
    const std::size_t heap = mallinfo2().uordblks;
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(RSDK_Detect(0x11, nullptr, nullptr, &n), 0);
        ASSERT_EQ(n, 2);
    }
    EXPECT_EQ(settled(threadCount, threads), threads);
    EXPECT_EQ(settled(fdCount, fds), fds);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // Heap in use may vary by a few allocations of the simulators' own; 200 detections that each kept a thread
    // record, a descriptor copy or a device entry would show as tens of kilobytes.
    EXPECT_LT(mallinfo2().uordblks, heap + 16 * 1024);
#else
    (void)heap;  // the sanitizer's own leak check covers the heap
#endif
    ASSERT_EQ(RSDK_Exit(), 0);
    EXPECT_EQ(settled(threadCount, threadsBefore), threadsBefore) << threadNames();
}

using InitPoolTest = StubFolder;

TEST_F(InitPoolTest, PoolGrowsWithTheUsbCamerasFoundAtStart)
{
    Place(sdktest::stubModulePath(), "");
    // Ends any instance already present, so that the pool counted below is the one RSDK_Init
    // builds.
    CSDKAPI::ExitInstance();
    KtlStubState* st = m_usb->get();
    // More than 64, because the pool takes the larger of 64 and the number of USB cameras found:
    // 70 here, and 64 again further down with none.
    st->enumCount = 70;
    st->handleBase = 0x7000;
    ASSERT_EQ(RSDK_Init(m_bundle), 0);
    EXPECT_EQ(CSDKAPI::GetInstanceSize(), 70);
    EXPECT_EQ(st->calls[kInit], 1);  // once per start, by the first instance
    EXPECT_EQ(RSDK_Exit(), 0);
    // Unlike the start, the exit reaches the transport once for each of the 70 instances.
    EXPECT_EQ(st->calls[kExit], 70);

    // Transports that load but fail to start leave the SDK running without them.
    st->enumCount = 0;
    // One failure is enough, as the transport is started once per RSDK_Init.
    st->failCount[kInit] = 1;
    st->failCode[kInit] = 1;
    EXPECT_EQ(RSDK_Init(m_bundle), 0);
    EXPECT_EQ(CSDKAPI::GetInstanceSize(), 64);
    EXPECT_FALSE(CSDKAPI::GetInstanceOfIndex(0)->m_PTPCmd.Binding(0).IsLoaded());
    EXPECT_EQ(RSDK_Exit(), 0);
}

TEST_F(InitPoolTest, NoTransportMeansNoStart)
{
    Place("", "");
    CSDKAPI::ExitInstance();
    EXPECT_EQ(RSDK_Init(m_bundle), -1);
    EXPECT_EQ(CSDKAPI::GetInstanceSize(), 0);
    long api = 0, number = 0;
    // No instance exists at this point, so the failure has to be kept outside the pool to be
    // readable.
    RSDK_GetErrorNumber(nullptr, &api, &number);
    EXPECT_EQ(api, 0x1001);
    EXPECT_EQ(number, 0x1004);  // transport error -2: the modules could not be loaded
}
