// Settings carried as records and texts against the real bridge, SDK, model modules and camsim: the guide grid,
// the folder name, the file-name prefixes, the crop frame, the focus limiter and the custom white balances read
// as typed values after the camera changed them, and written back to the camera, on a Q Series and a VLM body.
#include <cstring>
#include <string>
#include <vector>

#include "SessionFixture.h"
#include "camsim/VendorCodes.h"
#include "testsupport/ByteRecords.h"

using sessiontest::SessionFixture;

namespace {

namespace prop = camsim::prop;
using Bytes = std::vector<std::uint8_t>;

using testsupport::arrayText;
using testsupport::bytePattern;

// Copies the bytes out so that a record and a pattern can be compared with one ==. Nothing checks
// size against the object, so the caller must pass no more bytes than the record holds.
Bytes bytesOf(const void* p, std::size_t size)
{
    // An unsigned byte view may read any object's storage, so the same helper serves every record
    // type here.
    const auto* b = static_cast<const std::uint8_t*>(p);
    return Bytes(b, b + size);
}

// A custom white balance of four little-endian words: the area's position, its size code 1 to 6, a fourth word.
Bytes customWhiteBalance(std::int64_t x, std::int64_t y, std::int64_t size)
{
    // Four words of eight bytes make the 32-byte record.
    Bytes b(32, 0);
    const std::int64_t words[] = {x, y, size, 0};
    // The words are copied in the host's own byte order, so the record is little-endian only on a
    // little-endian host. A y of -5 becomes FB followed by seven FF bytes.
    std::memcpy(b.data(), words, sizeof words);
    return b;
}

// Turns the names into key records and hands them to the session through the test access class.
// The test calls it once the camera is open and before its first read.
void Watch(CKVCamera& camera, std::initializer_list<const char*> names)
{
    std::vector<PropKeyRecord> list;
    for (const char* name : names)
        list.emplace_back(name);
    CKVCameraTestAccess::setWatched(camera, list);
}

// The flag is the answer expected from IsSportsFinderModeSupport, and it also decides which crop
// frame result the read test expects.
const struct {
    const char* model;
    bool sportsFinder;
} kModels[] = {{"Q-M3", true}, {"VLM 40A", false}};

class SessionRecordProps : public SessionFixture {};

}  // namespace

TEST_F(SessionRecordProps, WatchedRecordsAndTextsReadAsTypedValuesAfterTheCameraChangesThem)
{
    // Each round opens its own body and closes it at the end, so nothing set for one model is
    // carried into the next.
    for (const auto& m : kModels) {
        SCOPED_TRACE(m.model);
        camsim::Simulator& sim = UsbCamera(m.model);
        CKVCamera& camera = OpenConnected();
        // The table's flag is checked against the session first, because the crop frame
        // expectations further down branch on it.
        EXPECT_EQ(camera.IsSportsFinderModeSupport(), m.sportsFinder);

        // The grid is held in two parts: index 1 must arrive in half[0] and index 2 in half[1].
        // Different pattern seeds make swapped halves fail.
        ASSERT_TRUE(sim.setPropertyText(prop::FrameGuideGrid, arrayText(bytePattern(112, 1)), 1));
        ASSERT_TRUE(sim.setPropertyText(prop::FrameGuideGrid, arrayText(bytePattern(112, 2)), 2));
        // The session splits this text after the three digits: 345 becomes the number and AB_CD
        // the suffix.
        ASSERT_TRUE(sim.setPropertyText(prop::FolderName, "345AB_CD"));
        ASSERT_TRUE(sim.setPropertyText(prop::FileNamePrefix, "QWER", 1));
        ASSERT_TRUE(sim.setPropertyText(prop::FileNamePrefix, "_ASD", 2));
        ASSERT_TRUE(sim.setPropertyText(prop::CropAreaFrame, arrayText(bytePattern(64, 3))));
        ASSERT_TRUE(sim.setPropertyText(prop::FocusLimiterPositions, arrayText(bytePattern(48, 4))));
        // The record is 56 bytes: an eight-byte lower position followed by 48 bytes. Writing 2750
        // over the first eight leaves the pattern from byte 8 onward for the limiter's second
        // part.
        Bytes ranges = bytePattern(56, 5);
        const std::int64_t lower = 2750;
        std::memcpy(ranges.data(), &lower, sizeof lower);
        ASSERT_TRUE(sim.setPropertyText(prop::FocusLimiterRanges, arrayText(ranges)));

        Watch(camera, {"FrameGuideGridInfo", "FoldernameSuffix", "sRGBFilenamePrefix", "AdobeRGBFilenamePrefix",
                       "CropAreaFrameInfo", "FocusLimiter"});
        // The map's keys are the request: an entry has to exist for each name before the call, and
        // the call fills it in place.
        DevicePropValueMap props;
        for (const char* name : {"FrameGuideGridInfo", "FoldernameSuffix", "sRGBFilenamePrefix",
                                 "AdobeRGBFilenamePrefix", "CropAreaFrameInfo", "FocusLimiter"})
            props[name].SetEmptyAlloc();
        camera.GetDeviceProps(props, false);

        const DevicePropValue& grid = props["FrameGuideGridInfo"];
        // The kind is asserted before the typed getter is used, because the lines after it
        // dereference the getter's result. A failed assertion ends the test there.
        ASSERT_EQ(grid.Kind(), kPropKindFrameGuideGridInfo);
        EXPECT_EQ(grid.m_lResult, 0);
        EXPECT_EQ(bytesOf(grid.GetFrameGuideGridInfo()->half[0], 112), bytePattern(112, 1));
        EXPECT_EQ(bytesOf(grid.GetFrameGuideGridInfo()->half[1], 112), bytePattern(112, 2));

        const DevicePropValue& folder = props["FoldernameSuffix"];
        ASSERT_EQ(folder.Kind(), kPropKindFolderName);
        EXPECT_EQ(folder.m_lResult, 0);
        EXPECT_EQ(folder.GetFolderName()->number, 345);
        EXPECT_EQ(std::string(folder.GetFolderName()->text), "AB_CD");

        // The first pair spells out its type so that the list's element type can be deduced; the
        // second, a bare braced pair, then takes that type.
        for (const auto& [name, text] : {std::pair{"sRGBFilenamePrefix", "QWER"}, {"AdobeRGBFilenamePrefix", "_ASD"}}) {
            ASSERT_EQ(props[name].Kind(), kPropKindString) << name;
            EXPECT_EQ(props[name].m_lResult, 0) << name;
            EXPECT_STREQ(props[name].GetString(), text);
        }

        const DevicePropValue& crop = props["CropAreaFrameInfo"];
        ASSERT_EQ(crop.Kind(), kPropKindCropAreaFrameInfo);
        if (m.sportsFinder) {
            EXPECT_EQ(crop.m_lResult, 0);
            EXPECT_EQ(bytesOf(crop.GetCropAreaFrameInfo(), 64), bytePattern(64, 3));
        } else {
            // The simulator was given the pattern for this body too, so a record of 64 FF bytes
            // shows that the camera's value did not come through.
            EXPECT_EQ(crop.m_lResult, -1) << "no sports finder: not asked of the camera";
            EXPECT_EQ(bytesOf(crop.GetCropAreaFrameInfo(), 64), Bytes(64, 0xFF));
        }

        const DevicePropValue& limiter = props["FocusLimiter"];
        ASSERT_EQ(limiter.Kind(), kPropKindFocusLimiter);
        EXPECT_EQ(limiter.m_lResult, 0);
        EXPECT_EQ(bytesOf(limiter.GetFocusLimiter()->first, 48), bytePattern(48, 4));
        EXPECT_EQ(limiter.GetFocusLimiter()->lowerPosition, lower);
        // The limiter joins two camera properties: first holds the 48 position bytes, while
        // lowerPosition and second come from the ranges record, second being its bytes 8 to 55.
        EXPECT_EQ(bytesOf(limiter.GetFocusLimiter()->second, 48), Bytes(ranges.begin() + 8, ranges.end()));

        // A name the camera cannot give into the session's fields leaves the entry failed.
        ASSERT_TRUE(sim.setPropertyText(prop::FolderName, "345TOOLONG"));
        // The prefix changes in the same pass as the folder name, so its success shows that one
        // failed entry does not stop the others.
        ASSERT_TRUE(sim.setPropertyText(prop::FileNamePrefix, "NEXT", 1));
        // The map is used again with its old results of 0, so the read must overwrite the folder
        // entry's result for the failure to show.
        camera.GetDeviceProps(props, false);
        EXPECT_NE(props["FoldernameSuffix"].m_lResult, 0);
        EXPECT_EQ(props["sRGBFilenamePrefix"].m_lResult, 0);
        EXPECT_STREQ(props["sRGBFilenamePrefix"].GetString(), "NEXT");

        // The custom white balances are read straight from the camera, each mode its own record.
        for (std::uint32_t k = 1; k <= 5; ++k)
            ASSERT_TRUE(sim.setPropertyText(prop::CustomWhiteBalance, arrayText(customWhiteBalance(10 * k, -5, k)), k));
        // Position and size code both depend on k, so a wrong index is caught: mode 3 must read
        // 30, -5, 3, 0.
        for (std::uint32_t k = 1; k <= 5; ++k) {
            const std::string name = "CustomWBMode" + std::to_string(k);
            DevicePropValue v;
            camera.GetDeviceProp(name.c_str(), &v, false);
            ASSERT_EQ(v.Kind(), kPropKindCustomWBMode) << name;
            EXPECT_EQ(v.m_lResult, 0) << name;
            EXPECT_EQ(bytesOf(v.GetCustomWBMode(), 32), customWhiteBalance(10 * k, -5, k)) << name;
        }
        CloseCamera();
    }
}

// Three batches build on one another: one that is wholly accepted, one refused, and one with an
// entry of each outcome. The last read expects what the accepted writes left, so the order
// matters.
TEST_F(SessionRecordProps, WritesReachTheCameraAndARefusedOneKeepsTheCameraAsItWas)
{
    for (const auto& m : kModels) {
        SCOPED_TRACE(m.model);
        camsim::Simulator& sim = UsbCamera(m.model);
        CKVCamera& camera = OpenConnected();

        FrameGuideGridInfoRecord grid;
        std::memcpy(grid.half[0], bytePattern(112, 11).data(), 112);
        std::memcpy(grid.half[1], bytePattern(112, 12).data(), 112);
        FolderNameRecord folder{};
        folder.number = 222;
        std::memcpy(folder.text, "NEW_1", 5);  // all six bytes: the sixth, unterminated, is not the camera's
        // The suffix is now NEW_19 and fills the field with no terminator, so it may not be read
        // as an ordinary C string.
        folder.text[5] = '9';
        CustomWBModeRecord white;
        std::memcpy(white.bytes, customWhiteBalance(4, 8, 6).data(), 32);

        DevicePropValueMap props;
        props["FrameGuideGridInfo"].SetFrameGuideGridInfo(&grid);
        props["sRGBFilenamePrefix"].SetString("ABCD");
        props["AdobeRGBFilenamePrefix"].SetString("_XYZ");
        props["CustomWBMode2"].AssignCustomWBMode(white);
        // The outcome is reported per entry in m_lResult, which is why the loop below checks each
        // one by name.
        camera.SetDeviceProp(props, false, 5000, true);
        for (const auto& [name, value] : props)
            EXPECT_EQ(value.m_lResult, 0) << name;
        EXPECT_EQ(sim.propertyText(prop::FrameGuideGrid, 1), arrayText(bytePattern(112, 11)));
        EXPECT_EQ(sim.propertyText(prop::FrameGuideGrid, 2), arrayText(bytePattern(112, 12)));
        EXPECT_EQ(sim.propertyText(prop::FileNamePrefix, 1), "ABCD");
        EXPECT_EQ(sim.propertyText(prop::FileNamePrefix, 2), "_XYZ");
        EXPECT_EQ(sim.propertyText(prop::CustomWhiteBalance, 2), arrayText(customWhiteBalance(4, 8, 6)));
        // Mode 3 was not written and still holds the simulated body's starting record, so the
        // write to mode 2 stayed within its own index.
        EXPECT_EQ(sim.propertyText(prop::CustomWhiteBalance, 3), arrayText(customWhiteBalance(0, 0, 3)));

        // Six suffix characters are more than a folder name holds: refused, and the camera keeps its name.
        DevicePropValueMap tooLong;
        tooLong["FoldernameSuffix"].SetFolderName(&folder);
        camera.SetDeviceProp(tooLong, false, 1000, true);
        EXPECT_EQ(tooLong["FoldernameSuffix"].m_lResult, -1);
        // This is the name the simulated body starts with. The second round relies on a fresh body
        // here, or it would find the first round's 222NEW_1.
        EXPECT_EQ(sim.propertyText(prop::FolderName), "100KRVLX");

        // With a terminator in the sixth byte the suffix is NEW_1, five characters, and the same
        // record is accepted as 222NEW_1.
        folder.text[5] = '\0';
        DevicePropValueMap names;
        names["FoldernameSuffix"].SetFolderName(&folder);
        // The two-letter prefix is refused while the folder name beside it is written. The camera
        // keeps _XYZ from the first batch.
        names["AdobeRGBFilenamePrefix"].SetString("ab");
        camera.SetDeviceProp(names, false, 1000, true);
        EXPECT_EQ(names["FoldernameSuffix"].m_lResult, 0);
        EXPECT_EQ(sim.propertyText(prop::FolderName), "222NEW_1");
        EXPECT_EQ(names["AdobeRGBFilenamePrefix"].m_lResult, -1);
        EXPECT_EQ(sim.propertyText(prop::FileNamePrefix, 2), "_XYZ");

        // The cache shows what was written, without a read.
        DevicePropValueMap cached;
        for (const char* name : {"FrameGuideGridInfo", "FoldernameSuffix", "sRGBFilenamePrefix"})
            cached[name].SetEmptyAlloc();
        camera.GetDeviceProps(cached, true);
        EXPECT_EQ(bytesOf(cached["FrameGuideGridInfo"].GetFrameGuideGridInfo()->half[1], 112), bytePattern(112, 12));
        EXPECT_EQ(cached["FoldernameSuffix"].GetFolderName()->number, 222);
        EXPECT_STREQ(cached["sRGBFilenamePrefix"].GetString(), "ABCD");
        CloseCamera();
    }
}

TEST_F(SessionRecordProps, TheFileNumberingAndCropFramePassThroughsReachTheCamera)
{
    camsim::Simulator& sim = UsbCamera("Q-M3");
    CKVCamera& camera = OpenConnected();
    ASSERT_TRUE(sim.setPropertyText(prop::FileNumbering, "2,812,4,19"));
    // Starting at -1, which the camera's text does not contain, makes an output that was not
    // filled in visible.
    long v[4] = {-1, -1, -1, -1};
    // The call takes its output addresses as long values, so each pointer goes through intptr_t.
    // This needs a long as wide as a pointer.
    auto word = [](long* p) { return static_cast<long>(reinterpret_cast<std::intptr_t>(p)); };
    // The four numbers of the text arrive in argument order, 2 in the first and 19 in the last.
    ASSERT_EQ(camera.GetPropCode4076(word(&v[0]), word(&v[1]), word(&v[2]), word(&v[3])), 0);
    EXPECT_EQ(v[0], 2);
    EXPECT_EQ(v[1], 812);
    EXPECT_EQ(v[2], 4);
    EXPECT_EQ(v[3], 19);

    ASSERT_TRUE(sim.setPropertyText(prop::CropAreaFrame, arrayText(bytePattern(64, 9))));
    // The record starts zeroed, so the pattern found in it afterwards can only have come from the
    // call.
    CropAreaFrameInfoRecord crop{};
    ASSERT_EQ(camera.ReadCropAreaFrameInfo(&crop), 0);
    EXPECT_EQ(bytesOf(crop.bytes, 64), bytePattern(64, 9));
}
