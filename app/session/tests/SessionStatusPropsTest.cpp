// Battery, media cards, and AF mode and focus area per AF-setting slot against the real bridge, SDK, model
// modules and camsim: what the camera reports read as typed values, writes by slot reaching the camera, and for
// every model the RSDK.DAT table names, the forms of these calls the session takes served by the model's module.
#include <fstream>
#include <sstream>

#include "SessionFixture.h"
#include "camsim/VendorCodes.h"
#include "camsim/testing/Bodies.h"
#include "session/CameraConditionBlock.h"

using sessiontest::SessionFixture;

namespace {

namespace prop = camsim::prop;

void WatchAll(CKVCamera& camera)
{
    // An empty map asks for the default names: the whole refresh watches them all.
    DevicePropValueMap names;
    camera.GetDeviceProps(names, true);
    std::vector<PropKeyRecord> list;
    for (const auto& [name, value] : names)
        list.emplace_back(name.c_str());
    CKVCameraTestAccess::setWatched(camera, list);
}

DevicePropValueMap Read(CKVCamera& camera, std::initializer_list<const char*> names, long slot = -1)
{
    DevicePropValueMap props;
    for (const char* name : names) {
        props[name].SetEmptyAlloc();
        if (slot >= 0)
            props[name].m_vecParams = {slot};
    }
    camera.GetDeviceProps(props, false);
    return props;
}

struct ModelCase {
    std::string model;
    std::optional<std::int64_t> firmware;  // the body firmware word, where a later firmware has another profile
};

// The model keys of RSDK.DAT's table and the first body with the firmware whose profile keeps AF settings per
// focus mode.
std::vector<ModelCase> Models()
{
    std::vector<ModelCase> models;
    std::ifstream table(std::string(OMBRIX_TEST_SOURCE_DIR) + "/tools/rsdkdat/ModelModules.txt");
    for (std::string line; std::getline(table, line);) {
        // The key is every word but the last, which names the module.
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;)
            words.push_back(word);
        if (words.size() < 2 || words[0][0] == '#')
            continue;
        std::string key = words[0];
        for (std::size_t i = 1; i + 1 < words.size(); ++i)
            key += " " + words[i];
        models.push_back({key, std::nullopt});
    }
    models.push_back({"Q-M2", 0x0200});
    return models;
}

void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.model; }

std::string CaseName(const ::testing::TestParamInfo<ModelCase>& info)
{
    return camsim::testing::bodyTestName(info.param.model) +
           (info.param.firmware ? "_firmware" + std::to_string(*info.param.firmware >> 8) : "");
}

class EveryModel : public SessionFixture, public ::testing::WithParamInterface<ModelCase> {};

// One camera after another in a test.
class StatusProps : public SessionFixture {};

}  // namespace

TEST_P(EveryModel, TheRefreshTheAFBackupAndTheAFWritesTakeFormsTheModelsModuleServes)
{
    camsim::Simulator& sim = UsbCamera(GetParam().model, GetParam().firmware);
    CKVCamera& camera = OpenConnected();
    WatchAll(camera);
    CameraConditionBlock block{};
    ASSERT_EQ(camera.ReadCameraCondition(block), 0);
    DevicePropValueMap props;
    for (const char* name :
         {"Battery", "BatteryGrip", "GripBattery2Ratio", "MediaCapacity", "MediaStatus", "AFMode", "FocusArea"})
        props[name].SetEmptyAlloc();
    camera.GetDeviceProps(props, true);
    for (const auto& [name, value] : props)
        EXPECT_EQ(value.m_lResult, 0) << name << ": the SDK refused the call or the camera failed it";
    if (camera.IsAFSettingsPerFocusMode()) {
        for (const auto& [name, value] : Read(camera, {"AFMode", "FocusArea"}, 4))
            EXPECT_EQ(value.m_lResult, 0) << name << " of slot 4";
    }
    EXPECT_EQ(camera.BackupAFSettingsAll(), 0);

    // The current AF setting is the camera's own value on every model, however the call addresses it.
    DevicePropValueMap writes;
    writes["AFMode"].SetLong(0x8002);
    camera.SetDeviceProp(writes, false, 5000, true);
    EXPECT_EQ(writes["AFMode"].m_lResult, 0);
    EXPECT_EQ(sim.propertyText(prop::AFMode, 0), std::to_string(0x8002));
}

INSTANTIATE_TEST_SUITE_P(SessionStatusProps, EveryModel, ::testing::ValuesIn(Models()), CaseName);

TEST_F(StatusProps, BatteryAndCardsReadAsTypedValuesAfterTheCameraChangesThem)
{
    const struct {
        const char* model;
        bool eightValues;
    } cases[] = {{"Q-V2", true}, {"VLM 40A", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        camsim::Simulator& sim = UsbCamera(c.model);
        CKVCamera& camera = OpenConnected();
        WatchAll(camera);
        ASSERT_TRUE(sim.setProperty(prop::Battery, 0x08050302));  // body 2, grip 3, second grip 5, second body 8
        ASSERT_TRUE(sim.setStringProperty(prop::BatteryRatios, "41,62,83,24"));
        ASSERT_TRUE(sim.setPropertyText(prop::MediaCapacity, "312,1800,7000,30000", 1));
        ASSERT_TRUE(sim.setPropertyText(prop::MediaCapacity, "45,60,900,30000", 2));
        ASSERT_TRUE(sim.setPropertyText(prop::MediaStatus, "2", 1));
        ASSERT_TRUE(sim.setPropertyText(prop::MediaStatus, "9", 2));

        DevicePropValueMap v = Read(camera, {"Battery", "BatteryGrip", "BatteryGrip2", "BodyBatteryRatio",
                                             "GripBatteryRatio", "GripBattery2Ratio", "Battery2", "BodyBattery2Ratio",
                                             "MediaCapacity", "MediaStatus"});
        const struct {
            const char* name;
            long value;
            const char* key;
        } battery[] = {
            {"Battery", 2, "KVCamera_Battery_PREEND"},         {"BatteryGrip", 3, "KVCamera_Battery_HALF"},
            {"BatteryGrip2", 5, "KVCamera_Battery_HIGH"},      {"BodyBatteryRatio", 41, "KVCamera_Battery_PREEND"},
            {"GripBatteryRatio", 62, "KVCamera_Battery_HALF"}, {"GripBattery2Ratio", 83, "KVCamera_Battery_HIGH"},
        };
        for (const auto& b : battery) {
            SCOPED_TRACE(b.name);
            EXPECT_EQ(v[b.name].m_lResult, 0);
            EXPECT_EQ(v[b.name].GetLong(), b.value);
            EXPECT_EQ(v[b.name].m_strKey, b.key);
        }
        if (c.eightValues) {
            EXPECT_EQ(v["Battery2"].GetLong(), 8);
            EXPECT_EQ(v["BodyBattery2Ratio"].GetLong(), 24);
        }

        ASSERT_EQ(v["MediaCapacity"].m_lResult, 0);
        const MediaCapacityRecord* capacity = v["MediaCapacity"].GetMediaCapacity();
        ASSERT_NE(capacity, nullptr);
        EXPECT_EQ(capacity->slot[0][0], 312);
        EXPECT_EQ(capacity->slot[0][1], 1800);
        EXPECT_EQ(capacity->slot[1][0], 45);
        EXPECT_EQ(capacity->slot[1][2], 900);
        ASSERT_EQ(v["MediaStatus"].m_lResult, 0);
        const MediaStatusRecord* status = v["MediaStatus"].GetMediaStatus();
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->slot[0], 2);
        EXPECT_EQ(status->slot[1], 9);
        CloseCamera();
    }
}

TEST_F(StatusProps, AFModeAndFocusAreaBySlotReadAndWrittenOnTheCamera)
{
    for (const char* model : {"Q-M3", "VLM 40A"}) {
        SCOPED_TRACE(model);
        camsim::Simulator& sim = UsbCamera(model);
        CKVCamera& camera = OpenConnected();
        ASSERT_TRUE(camera.IsAFSettingsPerFocusMode());
        WatchAll(camera);
        ASSERT_TRUE(sim.setPropertyText(prop::AFMode, "2", 0));
        ASSERT_TRUE(sim.setPropertyText(prop::AFMode, std::to_string(0x8003), 2));
        ASSERT_TRUE(sim.setPropertyText(prop::FocusArea, "-3,4,2", 0));
        ASSERT_TRUE(sim.setPropertyText(prop::FocusArea, "6,-1,5", 4));

        // The current setting, then a slot named by the request's parameter.
        DevicePropValueMap current = Read(camera, {"AFMode", "FocusArea"});
        EXPECT_EQ(current["AFMode"].m_lResult, 0);
        EXPECT_EQ(current["AFMode"].GetLong(), 2);
        EXPECT_EQ(current["AFMode"].m_strKey, "KVCamera_AFMode_MULTI");
        ASSERT_EQ(current["FocusArea"].m_lResult, 0);
        EXPECT_EQ(current["FocusArea"].GetFocusArea()->value[0], -3);
        EXPECT_EQ(current["FocusArea"].GetFocusArea()->value[2], 2);
        DevicePropValueMap slot2 = Read(camera, {"AFMode"}, 2);
        EXPECT_EQ(slot2["AFMode"].GetLong(), 0x8003);
        EXPECT_EQ(slot2["AFMode"].m_strKey, "KVCamera_AFMode_WIDETRACKING");
        DevicePropValueMap slot4 = Read(camera, {"FocusArea"}, 4);
        ASSERT_EQ(slot4["FocusArea"].m_lResult, 0);
        EXPECT_EQ(slot4["FocusArea"].GetFocusArea()->value[1], -1);

        DevicePropValueMap w;
        w["AFMode"].SetLong(0x8002);
        w["AFMode"].m_vecParams = {1};
        const FocusAreaRecord area{{7, -8, 3}};
        w["FocusArea"].AssignFocusArea(area);
        w["FocusArea"].m_vecParams = {2};
        camera.SetDeviceProp(w, false, 5000, true);
        EXPECT_EQ(w["AFMode"].m_lResult, 0);
        EXPECT_EQ(w["FocusArea"].m_lResult, 0);
        EXPECT_EQ(sim.propertyText(prop::AFMode, 1), std::to_string(0x8002));
        EXPECT_EQ(sim.propertyText(prop::FocusArea, 2), "7,-8,3");
        EXPECT_EQ(sim.propertyText(prop::AFMode, 0), "2") << "the current setting is not written";
        EXPECT_EQ(sim.propertyText(prop::FocusArea, 0), "-3,4,2");

        // A mode the camera does not offer is refused, and the entry says so.
        DevicePropValueMap refused;
        refused["AFMode"].SetLong(0x8009);
        refused["AFMode"].m_vecParams = {1};
        camera.SetDeviceProp(refused, false, 1000, true);
        EXPECT_NE(refused["AFMode"].m_lResult, 0);
        EXPECT_EQ(sim.propertyText(prop::AFMode, 1), std::to_string(0x8002));
        CloseCamera();
    }
}
