// Settings of several values against the real bridge, SDK, model modules and camsim: each read as its typed
// value after a change on the camera, each write arriving on the camera, and the white-balance tune's and the
// monochrome colour's descriptions from the camera's capability calls.
#include <memory>
#include <string>
#include <vector>

#include "SessionFixture.h"
#include "camsim/VendorCodes.h"

using sessiontest::SessionFixture;

namespace {

namespace prop = camsim::prop;

// Builds the key records and sets them as the session's watched list through the test access
// class. The tests call it after the camera is open and before they read.
void Watch(CKVCamera& camera, const std::vector<const char*>& names)
{
    std::vector<PropKeyRecord> list;
    for (const char* name : names)
        list.emplace_back(name);
    CKVCameraTestAccess::setWatched(camera, list);
}

// One property value on the simulated camera, by code and index. The same type serves to set
// values and to state expected ones; text is only a pointer, filled from string literals here.
struct Held {
    std::uint16_t code;
    std::uint32_t index;
    const char* text;
};

// A failed ASSERT returns from this helper only, which must therefore return void. The calling
// test goes on, and its later expectations fail in turn.
void Hold(camsim::Simulator& sim, const std::vector<Held>& values)
{
    for (const Held& h : values)
        ASSERT_TRUE(sim.setPropertyText(h.code, h.text, h.index)) << std::hex << h.code << "[" << h.index << "]";
}

// A property the simulator has no text for compares as "none", so it gives a readable mismatch.
// EXPECT lets the remaining values be checked after a failure.
void ExpectHeld(camsim::Simulator& sim, const std::vector<Held>& values)
{
    for (const Held& h : values)
        EXPECT_EQ(sim.propertyText(h.code, h.index).value_or("none"), h.text)
            << std::hex << h.code << "[" << h.index << "]";
}

}  // namespace

class SessionValuePairProps : public SessionFixture {};

// Reads the same map twice, before and after the camera changes, on two body types. The changes
// take several forms: two properties for one setting, two indexes of one property, and one text
// for two settings.
TEST_F(SessionValuePairProps, EachPropertyReadsAsItsTypedValueAfterAChangeOnTheCamera)
{
    for (const char* model : {"Q-M2", "VLM 40A"}) {
        SCOPED_TRACE(model);
        camsim::Simulator& sim = UsbCamera(model);
        CKVCamera& camera = OpenConnected();
        const std::vector<const char*> names = {
            "WBTune",           "ColorMonochrome",       "CommandDialStatus",    "CropMode",
            "SportsFinderMode", "FunctionCategoryLock1", "FunctionCategoryLock2"};
        Watch(camera, names);
        DevicePropValueMap props;
        for (const char* name : names)
            props[name].SetEmptyAlloc();
        // This first read gives the session the values from before the change, so the second read
        // fails the test if it only repeats them.
        camera.GetDeviceProps(props, false);

        // The tune comes from two properties, red into value[0] and blue into value[1]. The
        // monochrome pair comes from indexes 0 and 1 of one property, and the lock text "1,6" is
        // split between two names.
        Hold(sim, {{prop::WhiteBalanceShiftRed, 0, "-3"},
                   {prop::WhiteBalanceShiftBlue, 0, "6"},
                   {prop::MonochromeColor, 0, "50"},
                   {prop::MonochromeColor, 1, "-70"},
                   {prop::CommandDialStatus, 0, "1,0,0,1"},
                   {prop::CropMode, 0, "2"},
                   {prop::CropMode, 1, "1"},
                   {prop::FunctionCategoryLock, 0, "1,6"}});
        camera.GetDeviceProps(props, false);

        const DevicePropValue& tune = props["WBTune"];
        // The result and the pointer are asserted before the record is dereferenced, so a failed
        // read ends the test instead of reading through null.
        ASSERT_EQ(tune.m_lResult, 0);
        ASSERT_NE(tune.GetWhiteBalanceTune(), nullptr);
        EXPECT_EQ(tune.GetWhiteBalanceTune()->value[0], -3);
        EXPECT_EQ(tune.GetWhiteBalanceTune()->value[1], 6);

        const DevicePropValue& mono = props["ColorMonochrome"];
        ASSERT_EQ(mono.m_lResult, 0);
        ASSERT_NE(mono.GetColorMonochrome(), nullptr);
        EXPECT_EQ(mono.GetColorMonochrome()->value[0], 50);
        EXPECT_EQ(mono.GetColorMonochrome()->value[1], -70);

        const DevicePropValue& dial = props["CommandDialStatus"];
        ASSERT_EQ(dial.m_lResult, 0);
        ASSERT_NE(dial.GetCommandDialStatus(), nullptr);
        EXPECT_EQ(std::vector<std::int64_t>(dial.GetCommandDialStatus()->value, dial.GetCommandDialStatus()->value + 4),
                  (std::vector<std::int64_t>{1, 0, 0, 1}));

        // One value for both names, keyed by each name's own table; the crop state travels as the parameter.
        for (const char* name : {"CropMode", "SportsFinderMode"}) {
            SCOPED_TRACE(name);
            const DevicePropValue& crop = props[name];
            ASSERT_EQ(crop.m_lResult, 0);
            EXPECT_EQ(crop.GetLong(), 2);
            // Calling back() on an empty vector is undefined, so the parameters are checked first.
            // The expected 1 is what was set at index 1 of the crop property.
            ASSERT_FALSE(crop.m_vecParams.empty());
            EXPECT_EQ(crop.m_vecParams.back(), 1);
        }
        // The value 2 has a key in this name's table, whereas the description of CropMode gives
        // the same value an empty key.
        EXPECT_EQ(props["SportsFinderMode"].m_strKey, "KVCamera_CropMode_SportsFinder_125");

        EXPECT_EQ(props["FunctionCategoryLock1"].m_lResult, 0);
        EXPECT_EQ(props["FunctionCategoryLock1"].GetLong(), 1);
        EXPECT_EQ(props["FunctionCategoryLock2"].GetLong(), 6);

        CloseCamera();
    }
}

// Sends all the settings in one batch, then checks each entry's result and the text each one left
// on the camera.
TEST_F(SessionValuePairProps, EachWriteReachesTheCamera)
{
    for (const char* model : {"Q-M2", "VLM 40A"}) {
        SCOPED_TRACE(model);
        camsim::Simulator& sim = UsbCamera(model);
        CKVCamera& camera = OpenConnected();
        // The mode is watched and then read before anything is written, because the tune's write
        // depends on it.
        Watch(camera, {"WBMode", "WBTune"});
        DevicePropValueMap read;
        read["WBMode"].SetEmptyAlloc();
        camera.GetDeviceProps(read, false);  // the tune is written for the white-balance mode the block holds

        DevicePropValueMap props;
        // The order is red, then blue: 4 must reach the red shift and -5 the blue. The setters are
        // given addresses, and these records live until the end of the round.
        const WhiteBalanceTuneRecord tune{{4, -5}};
        props["WBTune"].SetWhiteBalanceTune(&tune);
        const ColorMonochromeRecord mono{{-60, 80}};
        props["ColorMonochrome"].SetColorMonochrome(&mono);
        const FocusLimiterPosRecord limiter{{1, 3}};
        props["FocusLimiterPos"].SetFocusLimiterPos(&limiter);
        props["CropMode"].SetLong(1);
        props["FormatMemoryCard"].SetLong(2);
        props["ResetSetting"].SetLong(1);
        camera.SetDeviceProp(props, false, 5000, true);

        // The results are checked before the camera's values, so a refused write is reported under
        // its property name.
        for (const auto& [name, value] : props)
            EXPECT_EQ(value.m_lResult, 0) << name;
        // The card number travels as the index and not as the value: formatting card 2 leaves "1"
        // at index 2 of the card command.
        ExpectHeld(sim, {{prop::WhiteBalanceShiftRed, 0, "4"},
                         {prop::WhiteBalanceShiftBlue, 0, "-5"},
                         {prop::MonochromeColor, 0, "-60"},
                         {prop::MonochromeColor, 1, "80"},
                         {prop::FocusLimiterPos, 0, "1,3"},
                         {prop::CropMode, 0, "1"},
                         {prop::CardCommand, 2, "1"},
                         {prop::CardCommand, 0, "1"}});
        CloseCamera();
    }
}

// Card 1 is requested on this body, and the command must still be found at index 1 with the value
// 1.
TEST_F(SessionValuePairProps, TheFirstQSeriesBodyFormatsItsCardWithoutNamingIt)
{
    camsim::Simulator& sim = UsbCamera("Q-M1");
    CKVCamera& camera = OpenConnected();
    DevicePropValueMap props;
    props["FormatMemoryCard"].SetLong(1);
    camera.SetDeviceProp(props, false, 5000, true);
    EXPECT_EQ(props["FormatMemoryCard"].m_lResult, 0);
    ExpectHeld(sim, {{prop::CardCommand, 1, "1"}});
}

TEST_F(SessionValuePairProps, TheTuneMonochromeAndCropDescriptionsComeFromTheCamerasCapabilityCalls)
{
    UsbCamera("Q-M5");
    CKVCamera& camera = OpenConnected();
    // The descriptions below are expected of an extended property model, so the test stops here if
    // the body does not count as one.
    ASSERT_TRUE(camera.IsExtendedPropertyModel());
    Watch(camera, {"WBMode", "WBTune", "ColorMonochrome", "CropMode"});
    DevicePropValueMap read;
    read["WBMode"].SetEmptyAlloc();
    // Brings the white-balance mode into the session before the tune's description is asked for,
    // as the write test does before writing the tune.
    camera.GetDeviceProps(read, false);

    long error = 0;
    // The caller owns the returned description, so a unique_ptr takes it. A null pointer means
    // failure, and the error value is then printed.
    std::unique_ptr<DevicePropDesc> tune(camera.GetDevicePropDesc("WBTune", &error, 0, true));
    ASSERT_TRUE(tune) << error;
    // Both minimums come first and both maximums after them, not one low and high pair per axis.
    EXPECT_EQ(std::vector<std::int64_t>(tune->m_range, tune->m_range + 4), (std::vector<std::int64_t>{-9, -9, 9, 9}));

    std::unique_ptr<DevicePropDesc> mono(camera.GetDevicePropDesc("ColorMonochrome", &error, 0, true));
    ASSERT_TRUE(mono) << error;
    ASSERT_TRUE(mono->m_pLists2);
    std::vector<long> grid;
    // Runs from -90 to 90 in steps of 10 with both ends included, which makes 19 values. Both axes
    // must offer the same list.
    for (long v = -90; v <= 90; v += 10)
        grid.push_back(v);
    EXPECT_EQ(mono->m_pLists2->list1, grid);
    EXPECT_EQ(mono->m_pLists2->list2, grid);

    std::unique_ptr<DevicePropDesc> crop(camera.GetDevicePropDesc("CropMode", &error, 0, true));
    ASSERT_TRUE(crop) << error;
    // In the key table's order; the sports finder has no crop key.
    EXPECT_EQ(crop->m_vecValues, (std::vector<long>{0, 1, 0x8001, 2}));
    // Keys and values are parallel lists, so the empty string at position 3 belongs to the value 2
    // and has to stay for the positions to match.
    EXPECT_EQ(crop->m_vecKeys, (std::vector<std::string>{"KVCamera_CropMode_Off", "KVCamera_CropMode_35mm",
                                                         "KVCamera_CropMode_Auto", ""}));
}

// The three custom sizes come from three calls that name no slot: each reads the first size.
TEST_F(SessionValuePairProps, TheCustomFocusAreaSizesAreReadOnABodyThatHasThem)
{
    camsim::Simulator& sim = UsbCamera("Q-M5");
    CKVCamera& camera = OpenConnected();
    ASSERT_TRUE(camera.IsFocusAreaCustomSupport());
    Watch(camera, {"FocusAreaCustom"});
    // Index 1 holds a different size on purpose: if any of the calls read it, 8 would turn up
    // where 4 and 6 are expected.
    Hold(sim, {{prop::FocusAreaCustom, 0, "4,6"}, {prop::FocusAreaCustom, 1, "8,8"}});
    DevicePropValueMap props;
    props["FocusAreaCustom"].SetEmptyAlloc();
    camera.GetDeviceProps(props, false);

    const DevicePropValue& custom = props["FocusAreaCustom"];
    ASSERT_EQ(custom.m_lResult, 0);
    ASSERT_NE(custom.GetFocusAreaCustom(), nullptr);
    for (const auto& size : custom.GetFocusAreaCustom()->size) {
        EXPECT_EQ(size[0], 4);
        EXPECT_EQ(size[1], 6);
    }
    // The session keeps them for the custom AF modes.
    for (const auto& kept : camera.m_focusAreaCustomSize) {
        // The read has a second effect besides filling the entry: it updates this session member,
        // which is checked directly.
        EXPECT_EQ(kept.width, 4);
        EXPECT_EQ(kept.height, 6);
    }
}
