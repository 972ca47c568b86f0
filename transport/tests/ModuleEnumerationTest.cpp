// Finding cameras and reading their identity through each module's exports.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>

#include "CameraRig.h"

using namespace ktltest;

// Runs one set of discovery checks over three links, then adds checks that apply to the network or
// USB link alone. The path is the same throughout: a CameraRig supplies an endpoint, a
// DiscoveryEnv offers endpoints to the module's search, enumerate returns device handles, and
// GetDeviceInfo turns a handle into an identity record. The DiscoveryEnv is held in a local while
// the module is called, because it decides which cameras the search can reach. Handles are
// compared between searches, since a camera must keep its handle.
class Enumeration : public ::testing::TestWithParam<LinkKind> {
protected:
    LinkKind kind() const { return GetParam(); }
    const KtlModule& m = loadModule(GetParam());

    // Returned by pointer so that the test decides how long the setup lasts; one can end before
    // the next begins.
    std::unique_ptr<DiscoveryEnv> envFor(const std::vector<const CameraRig*>& rigs)
    {
        std::vector<std::string> endpoints;
        for (auto* r : rigs)
            endpoints.push_back(r->endpoint());
        return std::make_unique<DiscoveryEnv>(endpoints, kind());
    }

    // The record is filled with 0xEE first, so a name the module failed to write or terminate does
    // not pass as an empty one. USB names are 16-bit units, read up to a zero or 256 units and
    // narrowed to char, which keeps only plain ASCII intact; network names are already char text.
    std::string model(const void* device)
    {
        std::vector<std::uint8_t> buffer(4096, 0xEE);
        auto* info = reinterpret_cast<_KTL_DEVICEINFO*>(buffer.data());
        EXPECT_EQ(m.GetDeviceInfo(device, info, 3000), 0);
        std::string text;
        if (overUsb(kind()))
            for (int i = 0; i < 256 && info->wszUsbModelName[i]; ++i)
                text.push_back(static_cast<char>(info->wszUsbModelName[i]));
        else
            text = info->szNetworkModelName;
        return text;
    }
};

TEST_P(Enumeration, ModuleExportsAllThirtyOneFunctions)
{
    EXPECT_EQ(m.bound, KTL_FUNCTION_COUNT);
    EXPECT_EQ(m.Init(nullptr), 0);
}

TEST_P(Enumeration, NoCameraConfiguredFindsNothingAtOnce)
{
    DiscoveryEnv none({});
    auto start = std::chrono::steady_clock::now();
    // An empty list alone could also mean a failed search; the flag tells the two apart.
    bool ok = false;
    EXPECT_TRUE(enumerate(m, kind(), &ok).empty());
    EXPECT_TRUE(ok);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
}

TEST_P(Enumeration, OneAndTwoCamerasWithStableHandles)
{
    CameraRig a(kind(), "Q-M3", "SN-A"), b(kind(), "Q-X9", "SN-B");
    // Declared outside the block so that the handle from the first search can be compared after
    // that search's setup has ended.
    const void* first = nullptr;
    {
        auto env = envFor({&a});
        auto found = enumerate(m, kind());
        ASSERT_EQ(found.size(), 1u);
        first = found[0];
        EXPECT_EQ(model(first), "Q-M3");
    }
    auto env = envFor({&a, &b});
    auto found = enumerate(m, kind());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NE(found[0], found[1]);
    // The order of the two handles is not assumed, so either position may hold the earlier one,
    // and the models are compared as a set.
    EXPECT_TRUE(found[0] == first || found[1] == first) << "the same camera keeps its handle";
    std::set<std::string> models{model(found[0]), model(found[1])};
    EXPECT_EQ(models, (std::set<std::string>{"Q-M3", "Q-X9"}));
    // A repeated search must give the same handles in the same order.
    EXPECT_EQ(enumerate(m, kind()), found);

    EXPECT_EQ(enumerate(m, kind(), nullptr, 1).size(), 1u) << "never more than the room given";

    // Both cameras are still reachable here, so the single result comes from the model filter.
    _KTL_ENUM_PARAM filtered = enumParam(kind(), "Q-X9");
    const void* handles[128] = {};
    bool valid[128] = {};
    ASSERT_EQ(m.AppendDevice(&filtered, sizeof filtered, handles, valid, 128, 3000), 1);
    EXPECT_EQ(model(handles[0]), "Q-X9");
    EXPECT_TRUE(valid[0]);
}

TEST_P(Enumeration, IdentityRecordPerLink)
{
    CameraRig a(kind(), "Q-M3", "SN-77");
    auto env = envFor({&a});
    // Without this setting a loopback address reports kind 2, so the 1 expected below shows the
    // setting at work. Over USB the kind stays 0 despite it.
    testsupport::ScopedEnv wifi("KTLPTPIP_KIND", "wifi");
    auto found = enumerate(m, kind());
    ASSERT_EQ(found.size(), 1u);
    std::vector<std::uint8_t> buffer(4096, 0xEE);
    auto* info = reinterpret_cast<_KTL_DEVICEINFO*>(buffer.data());
    ASSERT_EQ(m.GetDeviceInfo(found[0], info, 3000), 0);
    if (overUsb(kind())) {
        EXPECT_EQ(val(info->dwConnectKind), 0u);
        const char16_t serial[] = u"SN-77";
        // The size includes the terminator, 6 units or 12 bytes, so a serial that merely begins
        // with SN-77 fails.
        EXPECT_EQ(std::memcmp(info->wszUsbSerialNumber, serial, sizeof serial), 0);
    } else {
        EXPECT_EQ(val(info->dwConnectKind), 1u);
        char text[16];
        std::snprintf(text, sizeof text, "%d.%d.%d.%d", info->byIPAddress[0], info->byIPAddress[1],
                      info->byIPAddress[2], info->byIPAddress[3]);
        EXPECT_EQ(a.endpoint(), text);
        EXPECT_STREQ(info->szNetworkModelName, "Q-M3");
    }
    // This is the first byte after the record, still holding the 0xEE fill if the module kept
    // within its size.
    EXPECT_EQ(buffer[sizeof(_KTL_DEVICEINFO)], 0xEE) << "nothing written past the record";
}

TEST_P(Enumeration, RefusesBadArgumentsAndUnknownHandles)
{
    const void* handles[4];
    EXPECT_EQ(m.EnumDevice(nullptr, 540, handles, 4, 100), -1);
    EXPECT_EQ(m.GetLastError(nullptr), KTL_ERR_INVALID_ARGUMENT);
    _KTL_ENUM_PARAM p = enumParam(kind());
    // The parameter block is valid here; the stated size of 100 is what gets refused.
    EXPECT_EQ(m.EnumDevice(&p, 100, handles, 4, 100), -1);
    EXPECT_EQ(m.GetLastError(nullptr), KTL_ERR_INVALID_ARGUMENT);

    // The address of a local variable was never handed out by a search, so it must be refused by
    // lookup.
    int bogus = 0;
    _KTL_DEVICEINFO info;
    EXPECT_NE(m.GetDeviceInfo(&bogus, &info, 100), 0);
    EXPECT_EQ(m.GetLastError(nullptr), KTL_ERR_INVALID_HANDLE);
    EXPECT_EQ(m.Open(&bogus), nullptr);
    EXPECT_EQ(m.GetLastError(nullptr), KTL_ERR_INVALID_HANDLE);
}

INSTANTIATE_TEST_SUITE_P(Links, Enumeration, ::testing::Values(LinkKind::Usb, LinkKind::LibUsb, LinkKind::Ip),
                         [](const auto& info) { return kindName(info.param); });

TEST(IpEnumeration, ByAddressAndRefusedAddresses)
{
    const KtlModule& m = loadModule(LinkKind::Ip);
    CameraRig a(LinkKind::Ip);
    // With no endpoint configured, the address in the parameter block is the only way to the
    // camera.
    DiscoveryEnv none({});
    std::string address = a.endpoint();
    _KTL_ENUM_PARAM p = enumParam(LinkKind::Ip, nullptr, address.data());
    const void* handles[4] = {};
    ASSERT_EQ(m.EnumDevice(&p, sizeof p, handles, 4, 3000), 1);
    auto viaList = enumerate(m, LinkKind::Ip);
    EXPECT_TRUE(viaList.empty()) << "detection without KTLPTPIP_HOSTS probes nothing";

    // These include an octet over 255, a host name, a multicast address, the broadcast address and
    // 0.0.0.0. Each must give -1, not a count of 0, which would mean a valid search without a
    // result.
    for (std::string bad : {"999.1.1.1", "camera", "", "224.0.0.1", "255.255.255.255", "0.0.0.0"}) {
        _KTL_ENUM_PARAM q = enumParam(LinkKind::Ip, nullptr, bad.data());
        EXPECT_EQ(m.EnumDevice(&q, sizeof q, handles, 4, 500), -1) << bad;
        EXPECT_EQ(m.GetLastError(nullptr), KTL_ERR_INVALID_ARGUMENT) << bad;
    }
    _KTL_ENUM_PARAM noText = enumParam(LinkKind::Ip);
    // Selects search by address while leaving the address itself out.
    noText.dwNetworkInterface = KTL_NETWORK_BY_ADDRESS;
    EXPECT_EQ(m.EnumDevice(&noText, sizeof noText, handles, 4, 500), -1);
}

TEST(IpEnumeration, ConnectionKindOnLoopbackAndItsOverride)
{
    const KtlModule& m = loadModule(LinkKind::Ip);
    CameraRig a(LinkKind::Ip);
    DiscoveryEnv env({}, {a.endpoint()});
    struct Case {
        std::optional<std::string> setting;
        std::uint32_t kind;
    };
    // Ethernet gives the same 2 as detection on loopback, so the wifi row is the one that proves
    // the override.
    for (const Case& c : {Case{std::nullopt, 2}, Case{"wifi", 1}, Case{"ethernet", 2}}) {
        testsupport::ScopedEnv kindEnv("KTLPTPIP_KIND", c.setting);
        auto found = enumerate(m, LinkKind::Ip);
        ASSERT_EQ(found.size(), 1u);
        _KTL_DEVICEINFO info;
        ASSERT_EQ(m.GetDeviceInfo(found[0], &info, 3000), 0);
        EXPECT_EQ(val(info.dwConnectKind), c.kind) << c.setting.value_or("(loopback is not wireless)");
    }
}

TEST(UsbEnumeration, VendorMustMatchAndAbsentSocketsAreSkipped)
{
    const KtlModule& m = loadModule(LinkKind::Usb);
    CameraRig a(LinkKind::Usb);
    testsupport::TempDir dir;
    // The absent socket comes first, so a search that stopped at the first failed endpoint would
    // find nothing.
    DiscoveryEnv env({dir.file("nobody.sock"), a.endpoint()});
    EXPECT_EQ(enumerate(m, LinkKind::Usb).size(), 1u);
    // The endpoints stay as they were; only the vendor to match changes, so the camera must drop
    // out of the result.
    testsupport::ScopedEnv otherVendor("KTLPTP_VENDOR_ID", "0x1234");
    EXPECT_TRUE(enumerate(m, LinkKind::Usb).empty());
}
