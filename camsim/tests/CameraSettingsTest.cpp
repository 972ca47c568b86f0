// The camera's settings as the host reaches them: property types, the lens at a zoom position, the custom
// slots, the RAW conversion block, the property list and the settings blob that carries them all.
#include "LinkFixture.h"

namespace camsim {
namespace {

using Settings = SessionLink;

// The bytes of a PTP string, used both as the data of a property write and as the expected value
// in a reply.
Bytes ptpString(const std::string& s)
{
    ptp::ByteWriter w;
    w.str(s);
    return w.take();
}

TEST_P(Settings, PropertiesHaveTheTypesTheHostReadsThemWith)
{
    namespace dt = ptp::dt;
    // The host decodes a value by its type's width and sign, so changing a type here means
    // changing how it is read. A signed property still comes back from getInt as its bit pattern,
    // as the slot test shows with 0xFFEC.
    const std::pair<std::uint16_t, std::uint16_t> types[] = {
        {prop::Status, dt::UInt16},
        {prop::ErrorDetail, dt::UInt32},
        {prop::CameraMode, dt::UInt16},
        {prop::SdkCount, dt::UInt32},
        {prop::PowerOff, dt::UInt16},
        {prop::DeviceName, dt::Str},
        {prop::BodyFirmware, dt::UInt16},
        {prop::LensFirmware, dt::UInt16},
        {prop::LensInfo, dt::Str},
        {prop::LensValue1, dt::UInt16},
        {prop::LensValue2, dt::UInt16},
        {prop::ZoomPosition, dt::UInt16},
        {prop::LensZoomSelect, dt::UInt16},
        {prop::LensFNumbers, dt::Str},
        {prop::LensFocalLengths, dt::Str},
        {prop::Battery, dt::UInt32},
        {prop::BatteryRatios, dt::Str},
        {prop::FirmwareStatus, dt::UInt16},
        {prop::PriorityMode, dt::UInt16},
        {prop::ReleaseMode, dt::UInt16},
        {prop::ReleaseModeEx, dt::UInt32},
        {prop::AfStatus, dt::UInt16},
        {prop::CustomWbStatus, dt::UInt16},
        {prop::ObjectCounter, dt::UInt16},
        {prop::ReleaseStatus, dt::UInt16},
        {prop::RecordingStatus, dt::UInt16},
        {prop::FocusCondition, dt::UInt16},
        {prop::ExposureProgram, dt::UInt16},
        {prop::ExposureTime, dt::UInt32},
        {prop::ExposureBias, dt::Int16},
        {0xD243, dt::Int16},
        {prop::Iso, dt::Int32},
        {0xD242, dt::Int32},
        {0xD007, dt::UInt16},
        {0xD271, dt::UInt16},
        {prop::Metering, dt::UInt16},
        {prop::FNumber, dt::UInt16},
        {prop::WhiteBalance, dt::UInt16},
        {0xD017, dt::UInt16},
        {prop::MovieShutter, dt::Str},
        {prop::MediaRecord, dt::UInt16},
        {0xD230, dt::UInt16},
        {prop::DriveMode, dt::UInt16},
        {prop::ShootingMode, dt::UInt16},
        {prop::FocusMode, dt::UInt16},
        {prop::RawConvert, dt::UInt16},
        {prop::IopCode, dt::Str},
        {prop::TetherRawCondition, dt::Str},
        {prop::TetherRawCompatibility, dt::Str},
        {prop::SlotSelect, dt::UInt16},
        {prop::SlotName, dt::Str},
        {0xD193, dt::Int16},
        {0xD19C, dt::UInt16},
        {0xD104, dt::Int16},
        {0xD00A, dt::UInt16},
    };
    auto info = ptp::DeviceInfo::decode(i->transact(op::GetDeviceInfo).data);
    ASSERT_TRUE(info);
    const auto& listed = info->devicePropertiesSupported;
    // A property has to pass twice: its description must carry the type, and the device
    // information must list its code, since a host may look there first.
    for (const auto& [code, type] : types) {
        SCOPED_TRACE(code);
        auto desc = ptp::DevicePropDesc::decode(i->transact(op::GetDevicePropDesc, {code}).data);
        ASSERT_TRUE(desc);
        EXPECT_EQ(desc->dataType, type);
        EXPECT_NE(std::count(listed.begin(), listed.end(), code), 0);
    }
    // The body firmware is the device information's version ("3.11") as the host prints it back from the word.
    EXPECT_EQ(getInt(*i, prop::BodyFirmware, 2), 0x0311u);
    EXPECT_EQ(getInt(*i, prop::LensFirmware, 2), 0x0120u);
    // The raw properties are listed and read as bytes; they have no description.
    for (std::uint16_t raw : {prop::RawBlock, prop::PropertyList, prop::ChangedList}) {
        EXPECT_NE(std::count(listed.begin(), listed.end(), raw), 0);
        EXPECT_EQ(i->transact(op::GetDevicePropDesc, {raw}).code, rc::DevicePropNotSupported);
    }
}

// The lens texts are computed for the selected zoom position, which runs from 0 at the wide end to
// 100 at the long end. In the focal length text the second number is 1.5 times the first, rounded:
// 18 gives 27, and 55 gives 82.5, written 83.
TEST_P(Settings, LensTextsFollowTheZoomSelector)
{
    EXPECT_EQ(getString(*i, prop::LensFocalLengths), "18,27");
    // The apertures are in hundredths, 280 for f/2.8. Just the start of the text is compared, so
    // the rest of the list may change without breaking the test.
    EXPECT_EQ(getString(*i, prop::LensFNumbers)->substr(0, 8), "280,320,");
    ASSERT_EQ(setInt(*i, prop::LensZoomSelect, 100, 2), rc::OK);
    EXPECT_EQ(getString(*i, prop::LensFocalLengths), "55,83");
    EXPECT_EQ(getString(*i, prop::LensFNumbers)->substr(0, 4), "400,");
    // 101 is the first position past the end and must be refused, not clamped to 100.
    EXPECT_EQ(setInt(*i, prop::LensZoomSelect, 101, 2), rc::InvalidDevicePropValue);
    EXPECT_EQ(getString(*i, prop::LensInfo)->find("@@") != std::string::npos, true);
    EXPECT_EQ(getString(*i, prop::BatteryRatios), "100,0,0");
}

// The host writes the card-recording target from its two card flags; with both off it asks for 4 (nothing to
// the card). A camera that refused 4 would have the host close the connection as lost on its next pass.
TEST_P(Settings, MediaRecordTakesEveryTargetOfTheCardFlags)
{
    // Reading the target back catches a camera that answers OK without storing it.
    for (std::uint64_t target : {1, 2, 3, 4}) {
        SCOPED_TRACE(target);
        ASSERT_EQ(setInt(*i, prop::MediaRecord, target, 2), rc::OK);
        EXPECT_EQ(getInt(*i, prop::MediaRecord, 2), target);
    }
    EXPECT_EQ(setInt(*i, prop::MediaRecord, 5, 2), rc::InvalidDevicePropValue);
}

// The card properties have an index per card slot: the third only on a body that has a third slot.
TEST(CardSlots, OnlyABodyWithAThirdSlotOffersIt)
{
    // The first element spells out std::pair so that the braced ones after it can take the same
    // type.
    for (const auto& [model, third] : {std::pair{"VLM90 II", true}, {"VLM90A", false}, {"Q-M4", false}}) {
        SCOPED_TRACE(model);
        Options o;
        o.model = model;
        // The simulator is never started here: its properties are reached directly, without a
        // link.
        Simulator sim(o);
        for (std::uint16_t code : {prop::MediaCapacity, prop::MediaStatus, prop::CardCommand}) {
            SCOPED_TRACE(code);
            // The second slot's own text serves as the value for the third, so a refusal there
            // comes from the missing slot and not from a bad value.
            const std::optional<std::string> second = sim.propertyText(code, 2);
            ASSERT_TRUE(second);
            EXPECT_EQ(sim.propertyText(code, 3).has_value(), third);
            EXPECT_EQ(sim.setPropertyText(code, *second, 3), third);
        }
    }
}

// SlotSelect works as an index: the slot name and the slot values read and written afterwards
// belong to the selected slot. The test changes slot 3, looks at slot 5 and comes back, which
// would fail if the slots shared storage.
TEST_P(Settings, CustomSlotsKeepTheirOwnNamesAndValues)
{
    ASSERT_EQ(setInt(*i, prop::SlotSelect, 3, 2), rc::OK);
    EXPECT_EQ(getString(*i, prop::SlotName), "CUSTOM 3");
    Bytes name = ptpString("Portrait");
    ASSERT_EQ(i->transact(op::SetDevicePropValue, {prop::SlotName}, &name).code, rc::OK);
    // The value travels as 16 bits, so -20 is sent as 65536 - 20 = 65516, or 0xFFEC, the number
    // read back further down.
    ASSERT_EQ(setInt(*i, 0xD193, std::uint16_t(-20), 2), rc::OK);  // black image tone, INT16
    ASSERT_EQ(setInt(*i, 0xD19C, 3200, 2), rc::OK);                // colour temperature
    // The current settings are properties of their own: a slot write leaves them alone.
    EXPECT_EQ(getInt(*i, 0xD104, 2), 0u);

    ASSERT_EQ(setInt(*i, prop::SlotSelect, 5, 2), rc::OK);
    // Slot 5 still has its default name and values, so the writes above reached slot 3 alone.
    EXPECT_EQ(getString(*i, prop::SlotName), "CUSTOM 5");
    EXPECT_EQ(getInt(*i, 0xD193, 2), 0u);
    EXPECT_EQ(getInt(*i, 0xD19C, 2), 5500u);
    ASSERT_EQ(setInt(*i, prop::SlotSelect, 3, 2), rc::OK);
    EXPECT_EQ(getString(*i, prop::SlotName), "Portrait");
    EXPECT_EQ(getInt(*i, 0xD193, 2), 0xFFECu);
    EXPECT_EQ(getInt(*i, 0xD19C, 2), 3200u);

    // The slots run from 1 to 7; these are the neighbours on either side.
    for (std::uint64_t bad : {0, 8})
        EXPECT_EQ(setInt(*i, prop::SlotSelect, bad, 2), rc::InvalidDevicePropValue) << bad;
    EXPECT_EQ(setInt(*i, 0xD193, 7, 2), rc::InvalidDevicePropValue);  // off the slot value's range step
    // The refused selections must leave slot 3 selected.
    EXPECT_EQ(getInt(*i, prop::SlotSelect, 2), 3u);
}

// The block is stored and returned as plain bytes: what the host writes must come back unchanged,
// even where it differs from the block the camera starts with.
TEST_P(Settings, RawConversionBlockRoundTripsWhole)
{
    auto block = i->transact(op::GetDevicePropValue, {prop::RawBlock}).data;
    ASSERT_EQ(block.size(), kRawBlockSize);
    EXPECT_EQ(block[0], 28);
    EXPECT_EQ(block[1], 0);

    Bytes mine(kRawBlockSize, 0);
    mine[0] = 28;
    // A PTP string: the count 4 includes the terminator, then come the UTF-16 units, low byte
    // first. Its 9 bytes fill offsets 2 to 10.
    const Bytes abc = {4, 'A', 0, 'B', 0, 'C', 0, 0, 0};
    std::copy(abc.begin(), abc.end(), mine.begin() + 2);
    // The tail gets the low byte of its own index, 1 at 513 and 0 at 768, so a shifted or cut
    // block would not compare equal.
    for (std::size_t k = 513; k < kRawBlockSize; ++k)
        mine[k] = std::uint8_t(k);
    ASSERT_EQ(i->transact(op::SetDevicePropValue, {prop::RawBlock}, &mine).code, rc::OK);
    EXPECT_EQ(i->transact(op::GetDevicePropValue, {prop::RawBlock}).data, mine);
    // The write must also show up in the list of changed properties.
    EXPECT_TRUE(lists(changedList(*i), prop::RawBlock));

    // One byte too few and one too many: the size must match exactly, and the last check shows
    // that a refused block does not overwrite the stored one.
    Bytes shortBlock(kRawBlockSize - 1, 0), longBlock(kRawBlockSize + 1, 0);
    EXPECT_EQ(i->transact(op::SetDevicePropValue, {prop::RawBlock}, &shortBlock).code, rc::InvalidDevicePropFormat);
    EXPECT_EQ(i->transact(op::SetDevicePropValue, {prop::RawBlock}, &longBlock).code, rc::InvalidDevicePropFormat);
    EXPECT_EQ(i->transact(op::GetDevicePropValue, {prop::RawBlock}).data, mine);
}

// Writing this property chooses codes, and reading it returns the chosen properties with their
// values, so the two directions use different layouts.
TEST_P(Settings, PropertyListCarriesTheSelectedPropertiesWithTheirValues)
{
    // A little-endian count, then the codes, low byte first. The unknown code is accepted here and
    // left out of the reply.
    Bytes select = {3, 0, 0x05, 0x50, 0x99, 0xD9, 0x0B, 0xD2};  // 0x5005, an unknown 0xD999, 0xD20B
    ASSERT_EQ(i->transact(op::SetDevicePropValue, {prop::PropertyList}, &select).code, rc::OK);
    // The name is set after the selection, so the reply must take the values at the time of
    // reading.
    Bytes name = ptpString("Cam");
    ASSERT_EQ(i->transact(op::SetDevicePropValue, {prop::DeviceName}, &name).code, rc::OK);
    auto r = i->transact(op::GetDevicePropValue, {prop::PropertyList});
    ASSERT_EQ(r.code, rc::OK);
    ptp::ByteWriter expected;
    // The count is 2, not 3, because the unknown code is gone. An entry is a 32-bit value size,
    // the code and the value, and the size does not include the code. "Cam" takes 1 + 4 * 2 = 9
    // bytes, so the reply has 2 + 8 + 15 = 25.
    expected.u16(2).u32(2).u16(0x5005).u16(2).u32(std::uint32_t(name.size())).u16(0xD20B).bytes(name);
    EXPECT_EQ(r.data, expected.buffer());

    // A count of zero selects nothing, and the reply is then the same two bytes.
    Bytes none = {0, 0};
    ASSERT_EQ(i->transact(op::SetDevicePropValue, {prop::PropertyList}, &none).code, rc::OK);
    EXPECT_EQ(i->transact(op::GetDevicePropValue, {prop::PropertyList}).data, none);
    // The count must match the codes sent.
    Bytes odd = {2, 0, 0x05, 0x50}, trailing = {1, 0, 0x05, 0x50, 0};
    // The first announces two codes and brings one; the second brings one code and a stray byte.
    EXPECT_EQ(i->transact(op::SetDevicePropValue, {prop::PropertyList}, &odd).code, rc::InvalidDevicePropFormat);
    EXPECT_EQ(i->transact(op::SetDevicePropValue, {prop::PropertyList}, &trailing).code, rc::InvalidDevicePropFormat);
}

// Reads the settings as one object, changes what it should cover, sends it back and checks that
// the earlier state returns.
TEST_P(Settings, SettingsBlobRestoresSlotsRawBlockAndPropertyList)
{
    ASSERT_EQ(setInt(*i, prop::SlotSelect, 2, 2), rc::OK);
    ASSERT_EQ(setInt(*i, 0xD1A0, 20, 2), rc::OK);  // slot 2's sharpness
    // Moving on to slot 6 makes the blob prove two things: that it keeps the selection, and that
    // it holds the values of a slot that is not selected.
    ASSERT_EQ(setInt(*i, prop::SlotSelect, 6, 2), rc::OK);
    ASSERT_EQ(setInt(*i, prop::LensZoomSelect, 50, 2), rc::OK);
    Bytes block = i->transact(op::GetDevicePropValue, {prop::RawBlock}).data;
    // One changed byte is enough to tell this block from the starting one and from the zeros
    // written later.
    block[520] = 0x42;
    ASSERT_EQ(i->transact(op::SetDevicePropValue, {prop::RawBlock}, &block).code, rc::OK);
    Bytes select = {1, 0, 0x05, 0x50};
    ASSERT_EQ(i->transact(op::SetDevicePropValue, {prop::PropertyList}, &select).code, rc::OK);
    // Kept as the expected reply. It is read before the blob, with no setting changed in between.
    const Bytes list = i->transact(op::GetDevicePropValue, {prop::PropertyList}).data;
    const Bytes blob = i->transact(op::GetObject, {kSettingsHandle}).data;

    // Change everything, then restore.
    ASSERT_EQ(setInt(*i, prop::SlotSelect, 2, 2), rc::OK);
    // Slot 2 has to be selected for this write, which also moves the selection away from the 6
    // that the restore must bring back.
    ASSERT_EQ(setInt(*i, 0xD1A0, 0, 2), rc::OK);
    ASSERT_EQ(setInt(*i, prop::LensZoomSelect, 0, 2), rc::OK);
    Bytes other(kRawBlockSize, 0);
    ASSERT_EQ(i->transact(op::SetDevicePropValue, {prop::RawBlock}, &other).code, rc::OK);
    Bytes all = {0, 0};
    ASSERT_EQ(i->transact(op::SetDevicePropValue, {prop::PropertyList}, &all).code, rc::OK);

    // PTP announces an object before its data, so SendObjectInfo with the blob's size has to come
    // before SendObject.
    Bytes dataset = restoreInfo(blob.size());
    ASSERT_EQ(i->transact(op::SendObjectInfo, {0, 0}, &dataset).code, rc::OK);
    ASSERT_EQ(i->transact(op::SendObject, {0}, &blob).code, rc::OK);
    EXPECT_EQ(getInt(*i, prop::SlotSelect, 2), 6u);
    EXPECT_EQ(getInt(*i, prop::LensZoomSelect, 2), 50u);
    // Halfway between 18 and 55 is 36.5, written 37, and 1.5 times 37 is 55.5, written 56. The
    // lens text thus follows the restored zoom position.
    EXPECT_EQ(getString(*i, prop::LensFocalLengths), "37,56");
    EXPECT_EQ(i->transact(op::GetDevicePropValue, {prop::RawBlock}).data, block);
    EXPECT_EQ(i->transact(op::GetDevicePropValue, {prop::PropertyList}).data, list);
    // Comes after the selection check above, because reading slot 2's sharpness means selecting
    // that slot.
    ASSERT_EQ(setInt(*i, prop::SlotSelect, 2, 2), rc::OK);
    EXPECT_EQ(getInt(*i, 0xD1A0, 2), 20u);
    // Compares sizes, not contents: slot 2 is selected now, while the saved blob was taken with
    // slot 6.
    EXPECT_EQ(i->transact(op::GetObject, {kSettingsHandle}).data.size(), blob.size());
}

// Runs the Settings tests over both links, so a property must behave alike on PTP/IP and USB.
// CardSlots is a plain test and runs once.
INSTANTIATE_TEST_SUITE_P(Links, Settings, testing::Values(Link::PtpIp, Link::Usb), linkName);

}  // namespace
}  // namespace camsim
