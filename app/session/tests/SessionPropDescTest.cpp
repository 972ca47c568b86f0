// Property descriptions against the real stack, on an extended Q Series body (the camera's capability lists)
// and on a VLM body (the model profile's lists), and the direct reads with the drive-mode and mode caches.
#include <algorithm>
#include <cstdarg>
#include <memory>

#include "ForwardingRavel.h"
#include "RecordingRsdkApi.h"
#include "SessionFixture.h"
#include "TestProfile.h"
#include "props/PropValueKeyLookups.h"
#include "sdk/RSDKApiCodes.h"
#include "session/CameraConditionBlock.h"

using sessiontest::SessionFixture;

namespace {

// Replaces the whole watch list instead of adding to it, so a later call with other names drops
// the earlier ones, and an empty list leaves nothing watched. The tests use that to make a
// description unavailable.
void Watch(CKVCamera& camera, std::initializer_list<const char*> names)
{
    std::vector<PropKeyRecord> list;
    for (const char* name : names)
        list.emplace_back(name);
    CKVCameraTestAccess::setWatched(camera, list);
}

// Takes ownership of the returned description, so each caller frees it by scope. A test that cares
// about the error passes its own variable; otherwise the number goes to a local and is lost.
std::unique_ptr<DevicePropDesc> Desc(CKVCamera& camera, const char* name, long* error = nullptr)
{
    long ignored = 0;
    return std::unique_ptr<DevicePropDesc>(camera.GetDevicePropDesc(name, error ? error : &ignored, 0, true));
}

}  // namespace

// Joins values and keys by position. A value without a key gets "?", so a key list that is too
// short shows up as a failed comparison instead of a read past its end.
std::vector<std::pair<long, std::string>> Pairs(const DevicePropDesc& d)
{
    std::vector<std::pair<long, std::string>> out;
    for (std::size_t i = 0; i < d.m_vecValues.size(); ++i)
        out.emplace_back(d.m_vecValues[i], i < d.m_vecKeys.size() ? d.m_vecKeys[i] : "?");
    return out;
}

using Pairs_t = std::vector<std::pair<long, std::string>>;

// On this body the camera decides which values are offered, while the order follows the table.
// Image quality therefore comes out as 2, 3, 1, 4 and not in numeric order.
TEST_F(SessionFixture, DescriptionsOnAnExtendedQSeriesBodyComeFromTheCameraInTableOrder)
{
    camsim::Simulator& sim = UsbCamera("Q-M5");
    // Limits the simulated shutter speeds to two codes before the session connects. The second is
    // the one that two table rows share, which the counts further down depend on.
    ASSERT_TRUE(sim.setPropertyValues(0x500D, {1000000, 1587401}));
    CKVCamera& camera = OpenConnected();
    ASSERT_TRUE(camera.IsExtendedPropertyModel());
    Watch(camera, {"ImageQuality", "LongExposureNR", "ShutterSpeed", "WBColorTemp", "FocusMode"});

    auto quality = Desc(camera, "ImageQuality");
    ASSERT_TRUE(quality);
    EXPECT_EQ(Pairs(*quality), (Pairs_t{{2, "KVCamera_ImageQuality_FINE"},
                                        {3, "KVCamera_ImageQuality_NORMAL"},
                                        {1, "KVCamera_ImageQuality_RAW"},
                                        {4, "KVCamera_ImageQuality_RAW_FINE"}}));
    auto nr = Desc(camera, "LongExposureNR");
    ASSERT_TRUE(nr);
    EXPECT_EQ(Pairs(*nr), (Pairs_t{{1, "KVCamera_LongExposureNR_ON"}, {2, "KVCamera_LongExposureNR_OFF"}}));

    // Two rows share the code of 1/1.6 s; the extended table keeps only the first, so the code is offered once.
    auto shutter = Desc(camera, "ShutterSpeed");
    ASSERT_TRUE(shutter);
    // One value, no "1P6" key and one "1P5" key together show which of the two rows survives.
    // Checking the value count alone would not tell whether the right key was kept.
    EXPECT_EQ(std::count(shutter->m_vecValues.begin(), shutter->m_vecValues.end(), 1587401), 1);
    EXPECT_EQ(std::count(shutter->m_vecKeys.begin(), shutter->m_vecKeys.end(), "KVCamera_ShutterSpeed_1P6"), 0);
    EXPECT_EQ(std::count(shutter->m_vecKeys.begin(), shutter->m_vecKeys.end(), "KVCamera_ShutterSpeed_1P5"), 1);

    // Kelvin keys on this body; its focus modes from the camera's list.
    auto temp = Desc(camera, "WBColorTemp");
    ASSERT_TRUE(temp);
    ASSERT_FALSE(temp->m_vecKeys.empty());
    // The key is the number followed by K, so a value of 5000 reads "5000K". The VLM body in the
    // next test gives the same value the key "KVCamera_WBColorTemp_5000".
    EXPECT_EQ(temp->m_vecKeys.front(), std::to_string(temp->m_vecValues.front()) + "K");
    auto focus = Desc(camera, "FocusMode");
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->m_vecKeys, (std::vector<std::string>{"KVCamera_FocusMode_AF-S", "KVCamera_FocusMode_AF-C",
                                                          "KVCamera_FocusMode_MANUAL"}));
}

// Covers the other source of lists, the model profile, which offers seven image qualities here. It
// then follows descriptions into a caller's map, into the session's cache and out of it again.
TEST_F(SessionFixture, DescriptionsOnAVLMBodyComeFromItsProfile)
{
    UsbCamera("VLM 40A");
    CKVCamera& camera = OpenConnected();
    ASSERT_FALSE(camera.IsExtendedPropertyModel());
    Watch(camera, {"ImageQuality", "AFMode", "WBColorTemp"});
    auto quality = Desc(camera, "ImageQuality");
    ASSERT_TRUE(quality);
    EXPECT_EQ(Pairs(*quality), (Pairs_t{{6, "KVCamera_ImageQuality_SUPERFINE"},
                                        {2, "KVCamera_ImageQuality_FINE"},
                                        {3, "KVCamera_ImageQuality_NORMAL"},
                                        {1, "KVCamera_ImageQuality_RAW"},
                                        {7, "KVCamera_ImageQuality_RAW_SUPERFINE"},
                                        {4, "KVCamera_ImageQuality_RAW_FINE"},
                                        {5, "KVCamera_ImageQuality_RAW_NORMAL"}}));
    EXPECT_FALSE(Desc(camera, "AFMode")) << "AF modes are listed only by extended models";
    auto temp = Desc(camera, "WBColorTemp");
    ASSERT_TRUE(temp);
    EXPECT_EQ(temp->m_vecKeys.front(), "KVCamera_WBColorTemp_" + std::to_string(temp->m_vecValues.front()));

    // A property that is not watched has no description, and the error is left alone.
    long error = 77;
    // The 77 is a marker that no call is expected to write. Finding it unchanged shows that the
    // early exit for an unwatched name leaves the caller's error variable as it was.
    EXPECT_FALSE(Desc(camera, "LongExposureNR", &error));
    EXPECT_EQ(error, 77);

    // Into a map and from the session's cache.
    DevicePropDescMap descs;
    long unused = 0;
    camera.GetDevicePropDescToMap("ImageQuality", descs, &unused, 0, true);
    ASSERT_TRUE(descs["ImageQuality"]);
    DevicePropDescMap fromCache;
    fromCache["ImageQuality"] = nullptr;
    // The names already in the map are the request, so the null entry asks for ImageQuality. It
    // stays null because the call above put its description in the caller's map and not in the
    // session's cache.
    camera.GetDevicePropDescs(fromCache, true, false, true);
    EXPECT_EQ(fromCache["ImageQuality"], nullptr) << "an entry the cache lacks stays as it was";
    EXPECT_EQ(fromCache.size(), 1u);

    // The exposure-bias description is rebuilt into the cache, replacing the one before, and copied out of it.
    Watch(camera, {"ExposureBias"});
    // The second call meets the entry left by the first and has to replace it. Once is enough to
    // fill the cache; twice exercises the replacement.
    camera.UpdateExposureBiasDesc();
    camera.UpdateExposureBiasDesc();
    fromCache["ExposureBias"] = nullptr;
    camera.GetDevicePropDescs(fromCache, true, false, true);
    ASSERT_TRUE(fromCache["ExposureBias"]);
    EXPECT_FALSE(fromCache["ExposureBias"]->m_vecValues.empty());
    // Different pointers mean that a later rebuild of the cached description does not change or
    // invalidate the one the caller holds.
    EXPECT_NE(fromCache["ExposureBias"], camera.m_descCache["ExposureBias"]) << "a copy, not the cache's own";
}

// Follows one value through two places: the camera, which a direct read asks, and the block, which
// the cached read answers from. The last argument of GetDeviceProp decides whether the block is
// brought up to date.
TEST_F(SessionFixture, DirectReadsAskTheCameraAndPatchTheBlockOnlyWhenAsked)
{
    camsim::Simulator& sim = UsbCamera("Q-M2");
    CKVCamera& camera = OpenConnected();
    Watch(camera, {"DriveMode"});

    // The drive mode changes after the connection is up, so the block still holds the older value.
    // That makes the camera's 3 distinguishable from the cached one.
    ASSERT_TRUE(sim.setProperty(0xD201, 3));
    DevicePropValue drive;
    camera.GetDeviceProp("DriveMode", &drive, false);
    EXPECT_EQ(drive.GetLong(), 3);
    EXPECT_EQ(drive.m_strKey, "KVCamera_DriveMode_CL");
    EXPECT_EQ(drive.m_lResult, 0);
    DevicePropValueMap cached;
    cached["DriveMode"].SetEmptyAlloc();
    camera.GetCachedDeviceProp(cached, "DriveMode");
    EXPECT_NE(cached["DriveMode"].GetLong(), 3) << "without updateCache the block is not touched";
    camera.GetDeviceProp("DriveMode", &drive, true);
    camera.GetCachedDeviceProp(cached, "DriveMode");
    EXPECT_EQ(cached["DriveMode"].GetLong(), 3);
    EXPECT_EQ(cached["DriveMode"].m_lResult, 0);

    // The bulb read also refreshes the cached shutter speed.
    ASSERT_TRUE(sim.setProperty(0x500D, 250000));
    DevicePropValue bulb;
    // ShutterSpeed is not in the watch list and is not named in this call, yet its cached value
    // becomes 250000. Code that reads BulbShoot with updateCache set must expect this second
    // change.
    camera.GetDeviceProp("BulbShoot", &bulb, true);
    EXPECT_EQ(bulb.m_lResult, 0);
    DevicePropValueMap shutter;
    shutter["ShutterSpeed"].SetEmptyAlloc();
    camera.GetCachedDeviceProp(shutter, "ShutterSpeed");
    EXPECT_EQ(shutter["ShutterSpeed"].GetLong(), 250000);

    // A focus area outside the slots, and names without a direct read. This body, without AF settings per
    // focus mode, has its one area at index 1 whatever the request names; a body with slots has no slot 5.
    ASSERT_TRUE(sim.setPropertyText(0xD347, "4,-2,1", 1));
    DevicePropValue area;
    // The parameter names slot 5. It is ignored while the body has a single area, so the read
    // returns the text stored at index 1, whose first number is 4.
    area.m_vecParams = {5};
    camera.GetDeviceProp("FocusArea", &area, false);
    EXPECT_EQ(area.m_lResult, 0);
    EXPECT_EQ(area.GetFocusArea()->value[0], 4);
    // Bit 0 is the one for AF settings per focus mode. With it set the slot number counts, and the
    // same request for slot 5 now ends with -1.
    CKVCameraTestAccess::replaceProfile(camera, new TestProfile({0}));
    camera.GetDeviceProp("FocusArea", &area, false);
    EXPECT_EQ(area.m_lResult, -1);
    DevicePropValue other;
    // The 9 and the 4 are markers. A name without a direct read returns with value and result
    // untouched, so a caller cannot take an unchanged result of 0 as proof that the camera was
    // asked.
    other.SetLong(9);
    other.m_lResult = 4;
    camera.GetDeviceProp("ImageQuality", &other, true);
    EXPECT_EQ(other.GetLong(), 9);
    EXPECT_EQ(other.m_lResult, 4);
}

// The mode and its lists are filled and dropped as one unit. Readers are then not left with a
// current mode that has no list to look it up in.
TEST_F(SessionFixture, TheDriveModeCacheHoldsAModeOnlyWithItsList)
{
    UsbCamera("Q-M2");
    CKVCamera& camera = OpenConnected();
    // Starts with text so that the empty result proves the getter clears the caller's string when
    // nothing is cached.
    std::string key = "stale";
    camera.GetCachedDriveModeKey(key);
    EXPECT_EQ(key, "");

    Watch(camera, {"DriveMode", "Mode"});
    ASSERT_EQ(camera.UpdateDriveModeCache(true), 0);
    long mode = -1;
    camera.GetCachedDriveMode(&mode);
    std::vector<long> values;
    std::vector<std::string> keys;
    camera.GetDriveModeValues(values);
    camera.GetDriveModeKeys(keys);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(values, (std::vector<long>{1, 2, 3, 8}));
    EXPECT_EQ(keys.size(), values.size());

    // The camera gives no description (the property is no longer watched): mode and lists are dropped together.
    Watch(camera, {});
    EXPECT_EQ(camera.UpdateDriveModeCache(true), -1);
    // The variable still holds 1, and both vectors still hold the earlier lists. Getting -1 and
    // empty vectors shows that the getters overwrite their output even when the cache is empty.
    camera.GetCachedDriveMode(&mode);
    camera.GetDriveModeValues(values);
    camera.GetDriveModeKeys(keys);
    EXPECT_EQ(mode, -1);
    EXPECT_TRUE(values.empty());
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(camera.UpdateModeCache(), -1);
    camera.GetModeValues(values);
    EXPECT_TRUE(values.empty());
}

// Runs the same calls on one body of each kind. The names are put into the map on both, but on the
// extended body many entries stay null for a later fetch to fill.
TEST_F(SessionFixture, GroupReadersBuildNowOnProfileModelsAndLeaveEntriesToTheFetchOnExtendedOnes)
{
    for (const char* model : {"VLM 40A", "Q-M5"}) {
        SCOPED_TRACE(model);
        UsbCamera(model);
        CKVCamera& camera = OpenConnected();
        Watch(camera, {"ImageQuality", "LookMode", "ImageFormat", "ISMode"});
        const bool extended = camera.IsExtendedPropertyModel();

        DevicePropDescMap quality;
        camera.GetImageQualityPropDescs(quality);
        // The size is checked before the lookups with [], since those would add a missing name to
        // the map and hide its absence.
        EXPECT_EQ(quality.size(), 21u);
        EXPECT_EQ(quality["ImageQuality"] != nullptr, !extended);
        EXPECT_EQ(quality["ImageFormat"], nullptr) << "no image-format capability on either body";

        DevicePropDescMap shooting;
        camera.GetShootingPropDescs(shooting);
        ASSERT_EQ(shooting.count("MeteringMode"), 1u);
        if (!extended) {
            // MeteringMode is not among the watched names above, yet the profile body builds its
            // description. The group reader does not need it to be watched.
            ASSERT_TRUE(shooting["MeteringMode"]);
            EXPECT_EQ(shooting["MeteringMode"]->m_vecValues.size(), 4u) << "every row of the four-mode table";
        }
        DevicePropDescMap setUp;
        camera.GetSetUpPropDescs(setUp);
        // The frame-guide description is built at once on both bodies, so this check stands
        // outside the test for extended models.
        ASSERT_TRUE(setUp["FrameGuideMode"]);
        EXPECT_EQ(setUp["FrameGuideMode"]->m_vecKeys.front(), "KVCamera_FrameGuideMode_GRID_9");
        CloseCamera();
    }
}

namespace {

constexpr std::uint16_t kLiveViewState = 0xD23C, kZoomCode = 0xD01B;
constexpr int kTempPCBit = 21, kExtendedBit = 28, kSeamlessBit = 64;

// The bridge's live-view calls, logged and passed on.
class LoggingRavel : public ForwardingRavel {
public:
    // Keeps a reference to the log, which must outlive this object. The SDK wrapper writes to the
    // same vector, so calls on the two interfaces form one sequence whose order can be checked.
    LoggingRavel(IRavel* realInterface, std::vector<std::string>& log) : ForwardingRavel(realInterface), m_log(log) {}
    long SetAppStartLiveView(signed char withMFAssist, RunningFunction function) override
    {
        m_log.push_back("start");
        return real->SetAppStartLiveView(withMFAssist, function);
    }
    long SetAppStopLiveView(RunningFunction function) override
    {
        m_log.push_back("stop");
        return real->SetAppStopLiveView(function);
    }

private:
    std::vector<std::string>& m_log;
};

// The zoom settings and the AE-mode listing, logged with the camera's live-view state and zoom at the moment the
// modes are listed; every call still reaches the camera unless the listing is made to fail.
class LoggingSdk : public RecordingRsdkApi {
public:
    LoggingSdk(IRavel_RSDKAPI* realInterface, camsim::Simulator& sim, std::vector<std::string>& log)
        : RecordingRsdkApi(realInterface), m_sim(sim), m_log(log)
    {
        // Replaces the handling of this one setting: the value is logged first and then sent on.
        // The simulated camera therefore really changes its zoom, and the listing below can report
        // it.
        set[RSDK_API_THROUGH_IMAGE_ZOOM_SET] = [this](const std::vector<long>& a) {
            m_log.push_back("zoom " + std::to_string(a[0]));
            return real->RVL_SetProp(RSDK_API_THROUGH_IMAGE_ZOOM_SET, 1, a[0]);
        };
    }
    long RVL_CapAEMode(long* count, long* list) override
    {
        // A listing takes two calls, one with a null list for the count and one for the values.
        // Logging only the first gives one entry per listing; -1 stands for a property the
        // simulator does not have.
        if (!list)
            m_log.push_back("list live=" + std::to_string(m_sim.property(kLiveViewState).value_or(-1)) +
                            " zoom=" + std::to_string(m_sim.property(kZoomCode).value_or(-1)));
        return failList ? -1 : real->RVL_CapAEMode(count, list);
    }
    bool failList = false;

private:
    camsim::Simulator& m_sim;
    std::vector<std::string>& m_log;
};

}  // namespace

// Checks both the order of the steps and the state left behind. On the Q-M2 the stream stops, the
// zoom goes to 1, the modes are listed, and then both are restored in reverse order.
TEST_F(SessionFixture, ADescriptionWithLiveViewStoppedPausesTheStreamAndTheZoomOnlyWhereTheModelNeedsIt)
{
    camsim::Simulator& sim = UsbCamera("Q-M2");
    CKVCamera& camera = OpenConnected();
    ASSERT_FALSE(camera.IsLiveviewSeamlessSupport());
    Watch(camera, {"AEMode"});
    std::vector<std::string> log;
    LoggingRavel ravel(camera.m_pRavel, log);
    LoggingSdk sdk(CKVCamera::m_pRavelRSDKAPI, sim, log);
    // Declared after the two wrappers, so it is destroyed before them, while the objects it
    // installed still exist.
    InstalledInterfaces installed(camera, &sdk, &ravel);

    struct Case {
        const char* what;
        bool seamless;
        bool running;
        long zoom;
        bool failList;
        std::vector<std::string> log;
        long result;
    };
    // A step appears only where it has something to undo. Zoom 1 is the unzoomed state and causes
    // no zoom calls, and a stream that was not running is neither stopped nor started.
    const Case cases[] = {
        {"running with a zoom", false, true, 4, false, {"stop", "zoom 1", "list live=0 zoom=1", "zoom 4", "start"}, 0},
        {"stopped with a zoom", false, false, 4, false, {"zoom 1", "list live=0 zoom=1", "zoom 4"}, 0},
        {"running without a zoom", false, true, 1, false, {"stop", "list live=0 zoom=1", "start"}, 0},
        // The error number comes back, and the stream and the zoom are put back all the same.
        {"a listing that fails",
         false,
         true,
         4,
         true,
         {"stop", "zoom 1", "list live=0 zoom=1", "zoom 4", "start"},
         0x2001},
        // Seamless live view goes on (the bridge's flag alone says it runs), and so does the zoom.
        {"seamless", true, true, 4, false, {"list live=0 zoom=4"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The replaced profile is not put back at the end of a pass. The seamless row therefore
        // has to stay last, or the rows after it would run with its capability.
        if (c.seamless)
            CKVCameraTestAccess::replaceProfile(camera, new TestProfile({kSeamlessBit}));
        ASSERT_EQ(camera.SetThroughImageZoom(c.zoom, 1000, 0, false), 0);
        if (c.running && c.seamless) {
            // Raises the bridge's flag without starting a stream on the camera. This is why the
            // live-view state below is expected to be 0 for the seamless row although the bridge
            // reports it as running.
            ravel.real->SetAppLiveViewMode(true, false);
        } else if (c.running) {
            ASSERT_EQ(camera.StartLiveView(3000, false, 0), 0);
        }
        sdk.failList = c.failList;
        if (c.failList)
            sdk.errorNumber = 0x2001;
        // Setting the zoom and starting the stream have gone through the logging wrappers too.
        // Clearing here leaves only the calls made by the description itself.
        log.clear();

        DevicePropDescMap descs;
        EXPECT_EQ(camera.GetDevicePropDescWithLiveViewStop("AEMode", descs), c.result);
        EXPECT_EQ(log, c.log);
        // The name is entered in the map even when the listing fails, with a null description. A
        // caller has to test the pointer and not just the presence of the key.
        ASSERT_EQ(descs.count("AEMode"), 1u);
        EXPECT_EQ(descs["AEMode"] != nullptr, !c.failList);
        EXPECT_EQ(camera.m_pRavel->IsAppStartLiveView() != 0, c.running);
        EXPECT_EQ(sim.property(kLiveViewState), c.running && !c.seamless ? 1 : 0);
        EXPECT_EQ(sim.property(kZoomCode), c.zoom);
        // The session keeps its own copy of the zoom beside the camera's. Both must be back at the
        // row's value, or later zoom decisions would start from the temporary 1.
        EXPECT_EQ(camera.m_throughImageZoom, c.zoom);

        // The injected error is removed before the stream is stopped, so that it cannot affect the
        // clean-up or the next row.
        sdk.errorNumber.reset();
        if (c.running && !c.seamless) {
            ASSERT_EQ(camera.StopLiveView(3000, 0), 0);
        }
        ravel.real->SetAppLiveViewMode(false, false);
    }
}

namespace {

// Builds a profile row with the single column "_VAL", the form in which the focus test below feeds
// its value lists to the profile.
CapabilityRow ValueRow(long value)
{
    CapabilityRow row;
    row["_VAL"] = value;
    return row;
}

// A description's keys without their common prefix ("KVCamera_FocusMode_AF-S" gives "AF-S"), "null" for none,
// "kept" for the marker a test put there.
std::string Keys(const DevicePropDesc* desc)
{
    if (!desc)
        return "null";
    std::string out;
    for (const std::string& key : desc->m_vecKeys) {
        std::string shortKey = key;
        // Cuts at the first underscore twice and leaves later ones alone, so
        // "KVCamera_FaceEyeDetectionSetting_RIGHT_PRIORITY" becomes "RIGHT_PRIORITY". The marker
        // "kept" has no underscore and passes unchanged.
        for (int part = 0; part < 2; ++part) {
            const auto cut = shortKey.find('_');
            if (cut != std::string::npos)
                shortKey.erase(0, cut + 1);
        }
        out += (out.empty() ? "" : ",") + shortKey;
    }
    return out;
}

}  // namespace

// Separates three outcomes for each entry: a list built now, a null for something the model lacks,
// and the marker for an entry left to the later fetch. Bits and firmware version decide which one
// applies.
TEST_F(SessionFixture, TheFocusGroupTakesItsListsFromTheTablesTheProfileOrTheLaterFetchByModel)
{
    const char* const names[] = {"FocusMode",
                                 "AFMode",
                                 "NumberFocusPoint",
                                 "FaceEyeDetectionSetting",
                                 "FaceDetectionSetting",
                                 "SubjectDetectionSetting",
                                 "FocusSizeSingle",
                                 "FocusSizeZone",
                                 "FocusLimiterMode"};
    const std::string faceEye = "AUTO,RIGHT_PRIORITY,LEFT_PRIORITY,OFF,OFFOFF";
    struct Case {
        const char* model;
        const char* version;
        std::initializer_list<int> bits;
        // Keys of FocusMode, AFMode, NumberFocusPoint, FaceEyeDetectionSetting, FaceDetectionSetting,
        // SubjectDetectionSetting and FocusLimiterMode.
        std::vector<std::string> keys;
    };
    // Rows one and two differ by a single bit, which adds AF-C to the focus modes. On an extended
    // body the same bit has another effect: FocusMode too is left to the fetch.
    const Case cases[] = {
        {"Q-M2",
         "1.00",
         {},
         {"AF-S,MANUAL", "SINGLE,ZONE,WIDETRACKING", "13X9,25X17", faceEye, "ON,OFF", "null", "null"}},
        {"Q-M2",
         "1.00",
         {kTempPCBit},
         {"AF-S,AF-C,MANUAL", "SINGLE,ZONE,WIDETRACKING", "13X9,25X17", faceEye, "ON,OFF", "null", "null"}},
        // Extended models leave most entries to the fetch and have no fixed face lists.
        {"Q-M2", "1.00", {kExtendedBit}, {"AF-S,MANUAL", "kept", "kept", "null", "null", "kept", "kept"}},
        {"Q-M2", "1.00", {kExtendedBit, kTempPCBit}, {"kept", "kept", "kept", "null", "null", "kept", "kept"}},
        // The first model: its early firmware has two AF modes; only the face list is fixed.
        {"Q-M1", "3.10", {}, {"AF-S,MANUAL", "SINGLE,MULTI", "kept", "kept", "ON,OFF", "null", "null"}},
        {"Q-M1", "4.00", {}, {"AF-S,MANUAL", "SINGLE,ZONE,WIDETRACKING", "kept", "kept", "ON,OFF", "null", "null"}},
    };
    std::string connected;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.version + " with " + std::to_string(c.bits.size()) + " bits");
        // Reconnects only when the model or its version changes. The four rows for Q-M2 share one
        // connection and differ just in the profile put in below.
        if (connected != std::string(c.model) + c.version) {
            CloseCamera();
            camsim::Options options;
            options.model = c.model;
            options.deviceVersion = c.version;
            UsbCamera(options, std::nullopt);
            OpenConnected();
            connected = std::string(c.model) + c.version;
        }
        CKVCamera& camera = *m_camera;
        auto* profile = new TestProfile(c.bits);
        // Three values go in, but the expected result has the two keys 13X9 and 25X17. Not every
        // value a profile lists ends up as an entry of the description.
        profile->rows("CapNumberFocusPoint", {ValueRow(3), ValueRow(7), ValueRow(4)});
        profile->rows("FocusSizeSingle", {ValueRow(100), ValueRow(150)});
        profile->rows("FocusSizeZone", {ValueRow(200)});
        CKVCameraTestAccess::replaceProfile(camera, profile);
        std::vector<PropKeyRecord> watched(std::begin(names), std::end(names));
        CKVCameraTestAccess::setWatched(camera, watched);

        // Every entry starts with a marker, so that the entries left for the fetch show.
        DevicePropDescMap descs;
        for (const char* name : names) {
            auto* marker = new DevicePropDesc();
            marker->m_vecKeys = {"kept"};
            descs[name] = marker;
        }
        camera.GetFocusPropDescs(descs);
        const std::vector<std::string> got = {Keys(descs["FocusMode"]),
                                              Keys(descs["AFMode"]),
                                              Keys(descs["NumberFocusPoint"]),
                                              Keys(descs["FaceEyeDetectionSetting"]),
                                              Keys(descs["FaceDetectionSetting"]),
                                              Keys(descs["SubjectDetectionSetting"]),
                                              Keys(descs["FocusLimiterMode"])};
        EXPECT_EQ(got, c.keys);
        // The focus sizes are built now on every model, from the profile.
        ASSERT_TRUE(descs["FocusSizeSingle"]);
        EXPECT_EQ(descs["FocusSizeSingle"]->m_vecValues, (std::vector<long>{100, 150}));
        // The zone size 200 is shown as "2.0", so the key gives the value in hundredths with one
        // decimal.
        EXPECT_EQ(Keys(descs["FocusSizeZone"]), "2.0");
    }

    // An empty map gets the group's names first.
    DevicePropDescMap empty;
    // With no names to work on, the reader fills in its own nine. In the loop above the map
    // already had them, so only those entries were handled.
    m_camera->GetFocusPropDescs(empty);
    EXPECT_EQ(empty.size(), std::size(names));
}

namespace {

// Answers the focus-size capability call by filling both groups it is given.
class FocusSizeSdk : public RecordingRsdkApi {
public:
    using RecordingRsdkApi::RecordingRsdkApi;
    // Stands in for a variadic call whose arguments are all read as long, at most eight of them.
    // The call is recorded before the failure test, so refused calls show up in capCalls too.
    long RVL_CapProp(long api, long count, ...) override
    {
        va_list ap;
        va_start(ap, count);
        std::vector<long> args;
        for (long i = 0; i < count && i < 8; ++i)
            args.push_back(va_arg(ap, long));
        va_end(ap);
        capCalls.push_back({api, args});
        if (fail || api != RSDK_API_FOCUS_SIZE_CAP || args.size() != 3)
            return -1;
        for (int i = 0; i < 4; ++i) {
            // The second and third arguments are addresses carried as long. Each receives four
            // 64-bit numbers, 10 to 13 in the first group and 20 to 23 in the second.
            reinterpret_cast<std::int64_t*>(args[1])[i] = 10 + i;
            reinterpret_cast<std::int64_t*>(args[2])[i] = 20 + i;
        }
        return 0;
    }
    std::vector<std::pair<long, std::vector<long>>> capCalls;
    bool fail = false;
};

}  // namespace

TEST_F(SessionFixture, TheFocusSizeCapabilityFillsTheTwoGroupsOfTheRangeBlock)
{
    CKVCamera& camera = Open();
    FocusSizeSdk sdk(CKVCamera::m_pRavelRSDKAPI);
    InstalledInterfaces installed(camera, &sdk);

    // A null record is refused before the SDK is asked, as the empty call list shows.
    EXPECT_FALSE(camera.GetFocusSizeCapability(nullptr));
    EXPECT_TRUE(sdk.capCalls.empty());

    DevicePropDesc record;
    ASSERT_TRUE(camera.GetFocusSizeCapability(&record));
    ASSERT_EQ(sdk.capCalls.size(), 1u);
    EXPECT_EQ(sdk.capCalls[0].first, RSDK_API_FOCUS_SIZE_CAP);
    // The SDK writes straight into the record: the two addresses are elements 0 and 4 of its range
    // block. The eight numbers must therefore stay contiguous, with the first group in front.
    EXPECT_EQ(sdk.capCalls[0].second,
              (std::vector<long>{0, static_cast<long>(reinterpret_cast<std::intptr_t>(&record.m_range[0])),
                                 static_cast<long>(reinterpret_cast<std::intptr_t>(&record.m_range[4]))}));
    EXPECT_EQ(std::vector<std::int64_t>(std::begin(record.m_range), std::end(record.m_range)),
              (std::vector<std::int64_t>{10, 11, 12, 13, 20, 21, 22, 23}));

    sdk.fail = true;
    EXPECT_FALSE(camera.GetFocusSizeCapability(&record));
}

namespace {

// The model question as it behaves on a main thread that waits for a session lock: the thread runs queued work
// meanwhile, here a description of another property, once.
bool g_questionRanWork = false;
// Imitates a question that runs other work before it answers. The result is the same as that of
// SessionQuestion; the difference is the nested description, built while the outer one is still in
// progress.
bool QuestionThatRunsDescriptionWork()
{
    static bool inside = false;
    CKVCamera* camera = CKVCamera::GetInstance();
    if (!camera)
        return false;
    // Building the nested description can ask this same question again. The flag sends that inner
    // call straight to the answer, which keeps the recursion at one level.
    if (!inside) {
        inside = true;
        long error = 0;
        std::unique_ptr<DevicePropDesc> other(camera->GetDevicePropDesc("LongExposureNR", &error, 0, true));
        g_questionRanWork = other != nullptr;
        inside = false;
    }
    return camera->IsExtendedPropertyModel();
}

// The plain form of the question, put back after the test. Without a session it answers false, so
// such a caller is treated as having a model that is not extended.
bool SessionQuestion()
{
    CKVCamera* camera = CKVCamera::GetInstance();
    return camera && camera->IsExtendedPropertyModel();
}

}  // namespace

// Guards against state shared between two descriptions in progress. If the nested LongExposureNR
// work disturbed the outer one, ImageQuality would come back with missing or wrong keys.
TEST_F(SessionFixture, ADescriptionWhoseModelQuestionRunsOtherDescriptionWorkIsBuiltWithItsKeys)
{
    UsbCamera("Q-M5");
    CKVCamera& camera = OpenConnected();
    Watch(camera, {"ImageQuality", "LongExposureNR"});
    SetExtendedPropertyModelQuery(&QuestionThatRunsDescriptionWork);
    auto quality = Desc(camera, "ImageQuality");
    // The plain question is restored before any check runs, because a failing ASSERT leaves the
    // test at once and would otherwise keep the special one installed for later tests.
    SetExtendedPropertyModelQuery(&SessionQuestion);
    // Confirms that the nested description was really built. Without it the comparison below could
    // pass without the situation having occurred.
    EXPECT_TRUE(g_questionRanWork);
    ASSERT_TRUE(quality);
    EXPECT_EQ(Pairs(*quality), (Pairs_t{{2, "KVCamera_ImageQuality_FINE"},
                                        {3, "KVCamera_ImageQuality_NORMAL"},
                                        {1, "KVCamera_ImageQuality_RAW"},
                                        {4, "KVCamera_ImageQuality_RAW_FINE"}}));
}
