// Property descriptions against the real stack, on an extended Q Series body (the camera's capability lists)
// and on a VLM body (the model profile's lists), and the direct reads with the drive-mode and mode caches.
#include <algorithm>
#include <memory>

#include "SessionFixture.h"
#include "TestProfile.h"
#include "session/CameraConditionBlock.h"

using sessiontest::SessionFixture;

namespace {

void Watch(CKVCamera& camera, std::initializer_list<const char*> names)
{
    std::vector<PropKeyRecord> list;
    for (const char* name : names)
        list.emplace_back(name);
    CKVCameraTestAccess::setWatched(camera, list);
}

std::unique_ptr<DevicePropDesc> Desc(CKVCamera& camera, const char* name, long* error = nullptr)
{
    long ignored = 0;
    return std::unique_ptr<DevicePropDesc>(camera.GetDevicePropDesc(name, error ? error : &ignored, 0, true));
}

} // namespace

std::vector<std::pair<long, std::string>> Pairs(const DevicePropDesc& d)
{
    std::vector<std::pair<long, std::string>> out;
    for (std::size_t i = 0; i < d.m_vecValues.size(); ++i)
        out.emplace_back(d.m_vecValues[i], i < d.m_vecKeys.size() ? d.m_vecKeys[i] : "?");
    return out;
}

using Pairs_t = std::vector<std::pair<long, std::string>>;

TEST_F(SessionFixture, DescriptionsOnAnExtendedQSeriesBodyComeFromTheCameraInTableOrder)
{
    camsim::Simulator& sim = UsbCamera("Q-M5");
    ASSERT_TRUE(sim.setPropertyValues(0x500D, {1000000, 1587401}));
    CKVCamera& camera = OpenConnected();
    ASSERT_TRUE(camera.IsExtendedPropertyModel());
    Watch(camera, {"ImageQuality", "LongExposureNR", "ShutterSpeed", "WBColorTemp", "FocusMode"});

    auto quality = Desc(camera, "ImageQuality");
    ASSERT_TRUE(quality);
    EXPECT_EQ(Pairs(*quality), (Pairs_t{{2, "KVCamera_ImageQuality_FINE"}, {3, "KVCamera_ImageQuality_NORMAL"},
                                        {1, "KVCamera_ImageQuality_RAW"}, {4, "KVCamera_ImageQuality_RAW_FINE"}}));
    auto nr = Desc(camera, "LongExposureNR");
    ASSERT_TRUE(nr);
    EXPECT_EQ(Pairs(*nr), (Pairs_t{{1, "KVCamera_LongExposureNR_ON"}, {2, "KVCamera_LongExposureNR_OFF"}}));

    // Two rows share the code of 1/1.6 s; the extended table keeps only the first, so the code is offered once.
    auto shutter = Desc(camera, "ShutterSpeed");
    ASSERT_TRUE(shutter);
    EXPECT_EQ(std::count(shutter->m_vecValues.begin(), shutter->m_vecValues.end(), 1587401), 1);
    EXPECT_EQ(std::count(shutter->m_vecKeys.begin(), shutter->m_vecKeys.end(), "KVCamera_ShutterSpeed_1P6"), 0);
    EXPECT_EQ(std::count(shutter->m_vecKeys.begin(), shutter->m_vecKeys.end(), "KVCamera_ShutterSpeed_1P5"), 1);

    // Kelvin keys on this body; its focus modes from the camera's list.
    auto temp = Desc(camera, "WBColorTemp");
    ASSERT_TRUE(temp);
    ASSERT_FALSE(temp->m_vecKeys.empty());
    EXPECT_EQ(temp->m_vecKeys.front(), std::to_string(temp->m_vecValues.front()) + "K");
    auto focus = Desc(camera, "FocusMode");
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->m_vecKeys, (std::vector<std::string>{"KVCamera_FocusMode_AF-S", "KVCamera_FocusMode_AF-C",
                                                          "KVCamera_FocusMode_MANUAL"}));
}

TEST_F(SessionFixture, DescriptionsOnAVLMBodyComeFromItsProfile)
{
    UsbCamera("VLM 40A");
    CKVCamera& camera = OpenConnected();
    ASSERT_FALSE(camera.IsExtendedPropertyModel());
    Watch(camera, {"ImageQuality", "AFMode", "WBColorTemp"});
    auto quality = Desc(camera, "ImageQuality");
    ASSERT_TRUE(quality);
    EXPECT_EQ(Pairs(*quality),
              (Pairs_t{{6, "KVCamera_ImageQuality_SUPERFINE"}, {2, "KVCamera_ImageQuality_FINE"},
                       {3, "KVCamera_ImageQuality_NORMAL"}, {1, "KVCamera_ImageQuality_RAW"},
                       {7, "KVCamera_ImageQuality_RAW_SUPERFINE"}, {4, "KVCamera_ImageQuality_RAW_FINE"},
                       {5, "KVCamera_ImageQuality_RAW_NORMAL"}}));
    EXPECT_FALSE(Desc(camera, "AFMode")) << "AF modes are listed only by extended models";
    auto temp = Desc(camera, "WBColorTemp");
    ASSERT_TRUE(temp);
    EXPECT_EQ(temp->m_vecKeys.front(), "KVCamera_WBColorTemp_" + std::to_string(temp->m_vecValues.front()));

    // A property that is not watched has no description, and the error is left alone.
    long error = 77;
    EXPECT_FALSE(Desc(camera, "LongExposureNR", &error));
    EXPECT_EQ(error, 77);

    // Into a map and from the session's cache.
    DevicePropDescMap descs;
    long unused = 0;
    camera.GetDevicePropDescToMap("ImageQuality", descs, &unused, 0, true);
    ASSERT_TRUE(descs["ImageQuality"]);
    DevicePropDescMap fromCache;
    fromCache["ImageQuality"] = nullptr;
    camera.GetDevicePropDescs(fromCache, true, false, true);
    EXPECT_EQ(fromCache["ImageQuality"], nullptr) << "an entry the cache lacks stays as it was";
    EXPECT_EQ(fromCache.size(), 1u);
}

TEST_F(SessionFixture, DirectReadsAskTheCameraAndPatchTheBlockOnlyWhenAsked)
{
    camsim::Simulator& sim = UsbCamera("Q-M2");
    CKVCamera& camera = OpenConnected();
    Watch(camera, {"DriveMode"});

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
    area.m_vecParams = {5};
    camera.GetDeviceProp("FocusArea", &area, false);
    EXPECT_EQ(area.m_lResult, 0);
    EXPECT_EQ(area.GetFocusArea()->value[0], 4);
    CKVCameraTestAccess::replaceProfile(camera, new TestProfile({0}));
    camera.GetDeviceProp("FocusArea", &area, false);
    EXPECT_EQ(area.m_lResult, -1);
    DevicePropValue other;
    other.SetLong(9);
    other.m_lResult = 4;
    camera.GetDeviceProp("ImageQuality", &other, true);
    EXPECT_EQ(other.GetLong(), 9);
    EXPECT_EQ(other.m_lResult, 4);
}

TEST_F(SessionFixture, TheDriveModeCacheHoldsAModeOnlyWithItsList)
{
    UsbCamera("Q-M2");
    CKVCamera& camera = OpenConnected();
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
        EXPECT_EQ(quality.size(), 21u);
        EXPECT_EQ(quality["ImageQuality"] != nullptr, !extended);
        EXPECT_EQ(quality["ImageFormat"], nullptr) << "no image-format capability on either body";

        DevicePropDescMap shooting;
        camera.GetShootingPropDescs(shooting);
        ASSERT_EQ(shooting.count("MeteringMode"), 1u);
        if (!extended) {
            ASSERT_TRUE(shooting["MeteringMode"]);
            EXPECT_EQ(shooting["MeteringMode"]->m_vecValues.size(), 4u) << "every row of the four-mode table";
        }
        DevicePropDescMap setUp;
        camera.GetSetUpPropDescs(setUp);
        ASSERT_TRUE(setUp["FrameGuideMode"]);
        EXPECT_EQ(setUp["FrameGuideMode"]->m_vecKeys.front(), "KVCamera_FrameGuideMode_GRID_9");
        delete m_camera;
        m_camera = nullptr;
        m_cameras.clear();
        m_usbSockets.clear();
        CKVCamera::ReleaseSDK();
    }
}
