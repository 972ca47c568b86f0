// Model-dependent modules: the model-module data file as the build's writer writes it, the choice of a camera's
// module at open, and the calls that go through a module, with the SDK's test module in a folder of the test's own.
#include <semaphore.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Framework/CSDKAPI.h"
#include "Framework/Command/CCommandOpenClose.h"
#include "Framework/Common/CHandleData.h"
#include "Framework/ModelDependent/CModelDependentSDK.h"
#include "SdkFolder.h"
#include "SdkTestSupport.h"
#include "SessionFixture.h"
#include "camera/Common/CCameraHandleData.h"
#include "camsim/VendorCodes.h"
#include "rsdkdat/RSDKDatScheme.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The bytes of a data file holding text, scrambled by the shared scheme (for texts the writer would refuse).
std::string encode(const std::string& text, std::uint64_t random)
{
    auto word = [](std::uint64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); };
    std::string out = word(rsdkdat::kMagic) + word(random) + word(0);
    for (std::size_t i = 0; i < text.size(); i += 8) {
        std::uint64_t plain = 0;
        const std::size_t n = std::min<std::size_t>(8, text.size() - i);
        std::memcpy(&plain, text.data() + i, n);
        const std::uint64_t stored = (n == 8 ? rsdkdat::permute(plain, (i / 8) % 4, false) : plain) ^ random ^
                                     rsdkdat::kMask;
        out += word(stored).substr(0, n);
    }
    return out;
}

std::optional<std::string> decodeFile(const std::string& path)
{
    std::string text;
    if (!CCommandOpenClose::FileScramble_Com(path.c_str(), text))
        return std::nullopt;
    return text;
}

class ModelModuleTest : public SessionFixture {
protected:
    // A camera on the virtual USB link of its own, the only one the transport sees.
    camsim::Simulator& Camera(const std::string& model, long mode = 5)
    {
        camsim::Options options;
        options.model = model;
        options.serial = Serial("MM" + std::to_string(m_ownCameras));
        options.usbSocket = m_dir.file("own" + std::to_string(m_ownCameras++) + ".sock");
        m_env.push_back(std::make_unique<testsupport::ScopedEnv>("KTLPTP_VIRTUAL", *options.usbSocket));
        camsim::Simulator& camera = m_cameras.start(options);
        camera.setProperty(camsim::prop::CameraMode, mode);
        return camera;
    }
    static std::string ModuleOf(RSDK_HANDLE h)
    {
        CHandleData* data = CHandleData::GetHandleData(h);
        return data == nullptr || data->m_pModelDependentSDK == nullptr ? ""
                                                                        : data->m_pModelDependentSDK->GetModuleName();
    }

    int m_ownCameras = 0;
};

}  // namespace

TEST_F(ModelModuleTest, DataFilesOfTheWriterDecodeAndDamagedOnesAreRefused)
{
    // Tables of several lengths, so that the text ends at every place of a word.
    const Pairs tables[] = {
        {{"Q-M3", "QM3"}},
        {{"Q-M1", "QM1"}, {"VLM40B", "VLM40B"}},
        {{"A", "B"}, {"TetherQ", "TQ"}, {"Webcam", "W_1"}, {"Q-N10", "QN10"}, {"x", "y"}},
    };
    for (const Pairs& pairs : tables) {
        sdktest::SdkFolder folder;
        ASSERT_TRUE(folder.writeDataFile(pairs));
        std::string expected = std::to_string(pairs.size());
        for (const auto& [key, module] : pairs)
            expected += "," + key + "," + module;
        EXPECT_EQ(decodeFile(folder.file("RSDK.DAT")).value_or("(refused)").rfind(expected, 0), 0u) << expected;
    }
    // The build's own file maps the models it was written for.
    const auto built = decodeFile(sdktest::resourcesPath() + "/RSDK.DAT");
    ASSERT_TRUE(built.has_value());
    EXPECT_NE(built->find(",Q-M3,QM3"), std::string::npos) << *built;

    // Damaged files: another magic, a cut header, no file.
    sdktest::SdkFolder folder;
    ASSERT_TRUE(folder.writeDataFile({{"Q-M3", "QM3"}}));
    std::string bytes = testsupport::readFile(folder.file("RSDK.DAT"));
    std::string other = bytes;
    other[0] ^= 0x01;
    testsupport::writeFile(folder.file("bad.dat"), other);
    EXPECT_FALSE(decodeFile(folder.file("bad.dat")).has_value());
    testsupport::writeFile(folder.file("cut.dat"), bytes.substr(0, 20));
    EXPECT_FALSE(decodeFile(folder.file("cut.dat")).has_value());
    EXPECT_FALSE(decodeFile(folder.file("none.dat")).has_value());
    EXPECT_EQ(CCommandOpenClose::ByteSwap(rsdkdat::permute(0x0102030405060708ULL, 3, false), 7), 0x0102030405060708ULL);
}

TEST_F(ModelModuleTest, TheDataFileNamesTheModuleOfAModel)
{
    sdktest::SdkFolder folder;
    Camera("Q-M3");
    // A count beyond the pairs the text holds ends at the last of them.
    testsupport::writeFile(folder.file("RSDK.DAT"), encode("4000000000,Q-M1,QM1,Q-M3,M3X", 0x1122334455667788ULL));
    StartSdk(folder.sdkBundle(), RSDK_INTERFACE_USB, 1);
    char name[256] = "Q-M3";
    bool matched = false;
    EXPECT_TRUE(CCommandOpenClose::GetLibName(CSDKAPI::GetInstanceOfIndex(0), name, &matched));
    EXPECT_TRUE(matched);
    EXPECT_STREQ(name, "M3X");
    std::strcpy(name, "Q-M9");
    EXPECT_TRUE(CCommandOpenClose::GetLibName(CSDKAPI::GetInstanceOfIndex(0), name, &matched));
    EXPECT_FALSE(matched);
    EXPECT_STREQ(name, "Q-M9");
    std::filesystem::remove(folder.file("RSDK.DAT"));
    EXPECT_FALSE(CCommandOpenClose::GetLibName(CSDKAPI::GetInstanceOfIndex(0), name, &matched));
}

TEST_F(ModelModuleTest, TheModuleOfACameraIsChosenByTheDataFileTheAliasesAndTheFallbacks)
{
    enum Kind { ByIndex, ByText };
    struct Case {
        const char* what;
        Kind kind;
        std::optional<Pairs> dataFile;
        const char* model;
        long mode;
        std::vector<std::string> modules;
        std::vector<std::string> noExit;
        const char* expected;
    };
    const Case cases[] = {
        {"mapped model", ByText, Pairs{{"Q-M3", "M3X"}}, "Q-M3", 5, {"M3X", "KV0000"}, {}, "M3X"},
        {"no file: alias", ByIndex, std::nullopt, "Q-M30", 5, {"Q-M3", "KV0000"}, {}, "Q-M3"},
        {"no file: alias missing", ByIndex, std::nullopt, "Q-M30", 5, {"KV0000"}, {}, "KV0000"},
        {"no file, no alias", ByText, std::nullopt, "Q-M9", 5, {"Q-M9", "TetherQ", "KV0000"}, {}, "KV0000"},
        {"unmapped: the file's TetherQ",
         ByText,
         Pairs{{"Other", "OT"}, {"TetherQ", "TQ"}},
         "Q-M9",
         5,
         {"Q-M9", "TQ", "KV0000"},
         {},
         "TQ"},
        {"unmapped: TetherQ itself", ByText, Pairs{{"Other", "OT"}}, "Q-M9", 5, {"TetherQ", "KV0000"}, {}, "TetherQ"},
        {"unmapped: KV0000 not tried", ByText, Pairs{{"Other", "OT"}}, "Q-M9", 5, {"KV0000"}, {}, ""},
        {"VLM model", ByText, Pairs{{"TetherVLM", "TV"}}, "VLM 50", 5, {"TV", "TetherQ"}, {}, "TV"},
        {"webcam mode", ByText, Pairs{{"Webcam", "WC"}, {"TetherQ", "TQ"}}, "Q-M9", 0x0D, {"WC", "TQ"}, {}, "WC"},
        {"open: unmapped", ByIndex, Pairs{{"Other", "OT"}}, "Q-M9", 5, {"Q-M9", "KV0000"}, {}, "KV0000"},
        {"module without exit", ByText, Pairs{{"Q-M3", "M3X"}}, "Q-M3", 5, {"KV0000"}, {"M3X"}, ""},
        {"model text with a path", ByIndex, std::nullopt, "x/QM3", 5, {"x/QM3", "KV0000"}, {}, "KV0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sdktest::SdkFolder folder;
        if (c.dataFile) {
            ASSERT_TRUE(folder.writeDataFile(*c.dataFile));
        }
        for (const std::string& m : c.modules) {
            if (m.find('/') != std::string::npos)
                std::filesystem::create_directories(folder.file(m.substr(0, m.rfind('/'))));
            ASSERT_NE(folder.addModule(m), nullptr);
        }
        for (const std::string& m : c.noExit)
            ASSERT_NE(folder.addModule(m, sdktest::testModuleNoExitPath()), nullptr);
        Camera(c.model, c.mode);
        StartSdk(folder.sdkBundle(), RSDK_INTERFACE_USB, 1);
        RSDK_HANDLE h = nullptr;
        char option[256];
        std::memset(option, 0, sizeof option);
        if (c.kind == ByIndex) {
            ASSERT_EQ(RSDK_Open(0, &h, nullptr, 0), 0);
        } else {
            h = OpenEx("IDEX:0", nullptr, option);
            ASSERT_NE(h, nullptr);
            EXPECT_STREQ(option, c.expected);
        }
        EXPECT_EQ(ModuleOf(h), c.expected);
        EXPECT_EQ(RSDK_Close(h), 0);
        EXPECT_EQ(RSDK_Exit(), 0);
        m_cameras.clear();
    }
}

TEST_F(ModelModuleTest, CallsReachTheCameraThroughTheModule)
{
    sdktest::SdkFolder folder;
    ASSERT_TRUE(folder.writeDataFile({{"Q-M3", "M3X"}}));
    TestModuleState* state = folder.addModule("M3X");
    ASSERT_NE(state, nullptr);
    state->sdk = {&RSDK_GetPropertyValue, &RSDK_SetPropertyValue, &RSDK_GetPropertyCaps};
    camsim::Simulator& camera = Camera("Q-M3");
    StartSdk(folder.sdkBundle(), RSDK_INTERFACE_USB, 1);
    RSDK_HANDLE h = OpenEx("IDEX:0");
    ASSERT_NE(h, nullptr);
    // The module was told after the open, and could use the camera from there.
    EXPECT_EQ(state->inits, 1);
    EXPECT_EQ(state->handle, h);
    EXPECT_EQ(state->initReadResult, 0);
    EXPECT_EQ(state->initReadValue, camera.property(camsim::prop::ExposureProgram).value_or(-1));
    // The camera's mark carries the module name.
    sem_t* mark = sem_open(("M3X:" + Serial("MM0")).c_str(), 0);
    EXPECT_NE(mark, SEM_FAILED);
    if (mark != SEM_FAILED)
        sem_close(mark);

    long iso = 0;
    EXPECT_EQ(RSDK_GetProp(h, 0x2104, 1, &iso), 0);
    EXPECT_EQ(iso, camera.property(camsim::prop::Iso).value_or(-1));
    EXPECT_EQ(RSDK_SetProp(h, 0x2103, 1, 400L), 0);
    EXPECT_EQ(camera.property(camsim::prop::Iso).value_or(-1), 400);
    long n = 0;
    EXPECT_EQ(RSDK_CapProp(h, 0x2181, 2, &n, static_cast<long*>(nullptr)), 0);
    EXPECT_EQ(n, 1);  // ISO is a range: the generic call answers its step
    long a = 0, b = 0;
    EXPECT_EQ(RSDK_GetProp(h, 0x2200, 2, &a, &b), 7);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(1L, 2L));

    struct Refusal {
        const char* what;
        std::function<long()> call;
        int api;
        NsSDK::SDKErr error;
    };
    const Refusal refusals[] = {
        {"get through set", [&] { return RSDK_SetProp(h, 0x2200, 2, &a, &b); }, 0x1402, NsSDK::SDKErr_PARAMKIND},
        {"set through caps", [&] { return RSDK_CapProp(h, 0x2103, 1, 5L); }, 0x1401, NsSDK::SDKErr_PARAMKIND},
        {"unknown code", [&] { return RSDK_GetProp(h, 0x7777, 0); }, 0x1403, NsSDK::SDKErr_NOAPIINFO},
        {"function not exported", [&] { return RSDK_GetProp(h, 0x2300, 0); }, 0x1403, NsSDK::SDKErr_NOAPIINFO},
        {"wrong count", [&] { return RSDK_GetProp(h, 0x2104, 2, &a, &b); }, 0x1403, NsSDK::SDKErr_OUTOFRANGE},
    };
    for (const Refusal& r : refusals) {
        EXPECT_EQ(r.call(), -1) << r.what;
        EXPECT_EQ(LastError(h), std::make_pair(long{r.api}, NumberOf(r.error))) << r.what;
    }
    // A refusal of the module's own records a number of its own: the busy answer before it is not read as its.
    camera.failNext(0x1016, 0x2019, 1);
    EXPECT_EQ(RSDK_SetProp(h, 0x2103, 1, 200L), -1);
    EXPECT_EQ(LastError(h).second, 0x1006);
    EXPECT_EQ(RSDK_SetProp(h, 0x2105, 1, 5L), -1);
    EXPECT_EQ(LastError(h), std::make_pair(0x1402L, NumberOf(NsSDK::SDKErr_INVALIDPARAM)));
    // More than ten arguments: refused without a record, the function not called.
    const auto before = LastError(h);
    EXPECT_EQ(RSDK_CapProp(h, 0x2201, 11, 1L, 2L, 3L, 4L, 5L, 6L, 7L, 8L, 9L, 10L, 11L), -1);
    EXPECT_EQ(LastError(h), before);
    EXPECT_EQ(state->elevenCalls, 0);
    EXPECT_EQ(RSDK_GetProp(nullptr, 0x2104, 1, &iso), -1);
    EXPECT_EQ(LastError(), std::make_pair(0x1403L, NumberOf(NsSDK::SDKErr_INVALIDPARAM)));

    char name[256], info[256];
    long count = -1;
    ASSERT_EQ(RSDK_GetModelDependentAPIInfo(h, 0x2104, name, &count, info), 0);
    EXPECT_STREQ(name, "TestGetIso");
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(info, "G*");
    ASSERT_EQ(RSDK_GetModelDependentAPIInfo(h, -1, name, &count, info), 0);
    EXPECT_EQ(std::string(info).rfind("1.2 ", 0), 0u) << info;  // short version and the executable's date
    EXPECT_NE(std::string(name).find("M3XAPI"), std::string::npos) << name;
    std::strcpy(name, "x");
    ASSERT_EQ(RSDK_GetModelDependentAPIInfo(h, 0x7777, name, &count, info), 0);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(count, 0);
    EXPECT_EQ(RSDK_GetModelDependentAPIInfo(nullptr, 0x2104, name, &count, info), -1);
    EXPECT_EQ(LastError(), std::make_pair(0x1507L, NumberOf(NsSDK::SDKErr_INVALIDPARAM)));

    // The module takes part in the change reporting: a white-balance change is suppressed, an exposure-program
    // change becomes one of 0xD001, which the SDK's table does not convert and the module reports itself.
    CCameraHandleData* data = CCameraHandleData::GetCameraHandleData(h);
    bool newObject = false, changed = false;
    ASSERT_EQ(data->PropertyList().GetPropList(h, newObject, changed), NsSDK::SDKErr_OK);
    data->PropertyList().GetPropDataList().clear();
    camera.setProperty(camsim::prop::WhiteBalance, 4);
    camera.setProperty(camsim::prop::ExposureProgram, 3);
    ASSERT_EQ(data->PropertyList().GetPropList(h, newObject, changed), NsSDK::SDKErr_OK);
    EXPECT_EQ(state->releases, 2);
    RSDK_CHANGEDPROPERTY record;
    ASSERT_EQ(RSDK_GetChangedProperty(h, &record), 0);
    ASSERT_EQ(record.wCount, 1);
    EXPECT_EQ(+record.Property[0].llApiCode, 0x9999);
    EXPECT_EQ(+record.Property[0].llValue[0], 0xD001);

    // The close tells the module while the camera still answers; the handle is refused afterwards.
    EXPECT_EQ(RSDK_Close(h), 0);
    EXPECT_EQ(state->exits, 1);
    EXPECT_EQ(state->exitReadResult, 0);
    EXPECT_EQ(RSDK_GetProp(h, 0x2104, 1, &iso), -1);
}

TEST_F(ModelModuleTest, ACameraWithoutModuleRefusesTheModuleCalls)
{
    sdktest::SdkFolder folder;
    Camera("Q-M3");
    StartSdk(folder.sdkBundle(), RSDK_INTERFACE_USB, 1);
    RSDK_HANDLE h = OpenEx("IDEX:0");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ModuleOf(h), "");
    long value = 0;
    EXPECT_EQ(RSDK_GetProp(h, 0x2104, 1, &value), -1);
    EXPECT_EQ(LastError(h), std::make_pair(0x1403L, NumberOf(NsSDK::SDKErr_NOMODULE)));
    char name[256], info[256];
    long count = 0;
    EXPECT_EQ(RSDK_GetModelDependentAPIInfo(h, 0x2104, name, &count, info), -1);
    EXPECT_EQ(LastError(h), std::make_pair(0x1507L, NumberOf(NsSDK::SDKErr_NOTSUPPORTED)));
    EXPECT_EQ(RSDK_Close(h), 0);
}

// A call held inside the module while the camera goes. A close waits for it (outside the SDK's exclusion, which
// the call may need) and tells the module only afterwards, while the camera still answers; a power-off does not
// wait, and the module is told once the call has left it. Either way, once the end of the camera has begun a call
// is refused as for a camera that is gone, and none reaches the module.
TEST_F(ModelModuleTest, TheEndOfACameraWaitsForTheCallsInItsModuleAndRefusesLaterOnes)
{
    struct Case {
        const char* what;
        long (*end)(RSDK_HANDLE);
        bool waits;
    };
    const Case cases[] = {{"close", &RSDK_Close, true}, {"power-off", &RSDK_PowerOFF, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sdktest::SdkFolder folder;
        ASSERT_TRUE(folder.writeDataFile({{"Q-M3", "M3X"}}));
        TestModuleState* state = folder.addModule("M3X");
        ASSERT_NE(state, nullptr);
        state->sdk = {&RSDK_GetPropertyValue, &RSDK_SetPropertyValue, &RSDK_GetPropertyCaps};
        Camera("Q-M3");
        StartSdk(folder.sdkBundle(), RSDK_INTERFACE_USB, 1);
        RSDK_HANDLE h = OpenEx("IDEX:0");
        ASSERT_NE(h, nullptr);

        long held = 0;
        std::thread inFlight([&] { held = RSDK_GetProp(h, 0x2400, 0); });
        ASSERT_TRUE(sdktest::waitFor([&] { return state->holding == 1; }));
        std::atomic<bool> ended{false};
        long endResult = -2;
        std::thread ender([&] {
            endResult = c.end(h);
            ended = true;
        });
        long iso = 0;
        const std::pair<long, long> gone{0x1403, NumberOf(NsSDK::SDKErr_NOHANDLE)};
        ASSERT_TRUE(sdktest::waitFor([&] { return RSDK_GetProp(h, 0x2104, 1, &iso) == -1 && LastError(h) == gone; }));
        if (c.waits) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the close keeps waiting
            EXPECT_FALSE(ended.load());
        } else {
            EXPECT_TRUE(sdktest::waitFor([&] { return ended.load(); }));
        }
        EXPECT_EQ(state->exits, 0) << "the module was told while a call was in it";

        state->release = true;
        inFlight.join();
        ender.join();
        EXPECT_EQ(held, 5);
        EXPECT_EQ(endResult, 0);
        EXPECT_EQ(state->exits, 1);
        if (c.waits) {
            EXPECT_EQ(state->exitReadResult, 0) << "told after the camera had gone";
        }
        EXPECT_EQ(RSDK_GetProp(h, 0x2104, 1, &iso), -1);
        EXPECT_EQ(state->callsAfterExit, 0);
        EXPECT_EQ(RSDK_Exit(), 0);
        m_cameras.clear();
    }
}
