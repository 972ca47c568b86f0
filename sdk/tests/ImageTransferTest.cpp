// Image transfer against the camera simulator over both links: each kind of picture listed, its preview and data
// read byte-exact, deleted on the camera; pairs, live-view frames, the buffer fill, pictures passed over, and
// pictures that survive a busy camera, a cut connection or a deletion that fails.
#include <memory>
#include <thread>
#include <vector>

#include "Framework/CSDKAPI.h"
#include "OpenCameraFixture.h"
#include "camera/Common/CCameraHandleData.h"
#include "camera/Common/Command/CCameraCommandGetBufferCapacity.h"
#include "camera/Common/Command/CCameraCommandReadImage.h"

namespace {

constexpr std::uint16_t kGetObjectHandles = 0x1007;
constexpr std::uint16_t kGetObjectInfo = 0x1008;
constexpr std::uint16_t kDeleteObject = 0x100B;
constexpr std::uint16_t kGeneralError = 0x2002;
constexpr std::uint16_t kDeviceBusy = 0x2019;
constexpr std::uint16_t kFreeFrames = 0xD20E;

class ImageTransfer : public OpenCameraFixture {
protected:
    RSDK_ImageInformation Info()
    {
        RSDK_ImageInformation info{};
        EXPECT_EQ(RSDK_ReadImageInfo(m_h, &info), 0);
        return info;
    }
    // Reads the head completely (preview, then data) and checks both against what the camera holds.
    void ReadHeadExactly(std::uint32_t handle, long kind)
    {
        const RSDK_ImageInformation info = Info();
        ASSERT_EQ(static_cast<std::uint32_t>(info.hImage), handle);
        EXPECT_EQ(info.lFormat & 0xFF, kind);
        EXPECT_EQ(std::string(info.strFileName), Sim().objectName(handle).value_or("?").substr(0, 31));
        const auto data = Sim().objectData(handle).value();
        const auto thumb = Sim().thumbData(handle).value();
        ASSERT_EQ(std::int64_t{info.lDataSize}, static_cast<long>(data.size()));
        ASSERT_EQ(std::int64_t{info.lPreviewSize}, static_cast<long>(thumb.size()));

        std::vector<unsigned char> preview(thumb.size());
        ASSERT_EQ(RSDK_ReadPreview(m_h, preview.data(), preview.size()), 0);
        EXPECT_EQ(preview, thumb);
        // The preview leaves the object queued: the next information is the same object.
        EXPECT_EQ(static_cast<std::uint32_t>(Info().hImage), handle);

        std::vector<unsigned char> image(data.size());
        ASSERT_EQ(RSDK_ReadImage(m_h, image.data(), image.size()), 0);
        EXPECT_EQ(image, data);
        const auto left = Sim().objectHandles();
        EXPECT_EQ(std::find(left.begin(), left.end(), handle), left.end()) << "not deleted on the camera";
    }
};

TEST_P(ImageTransfer, EachKindIsListedReadExactlyAndDeleted)
{
    const struct {
        camsim::ImageKind kind;
        long format;
    } cases[] = {{camsim::ImageKind::Jpeg, RSDK_FORMAT_JPEG},
                 {camsim::ImageKind::Raw, RSDK_FORMAT_RAW},
                 {camsim::ImageKind::Heif, RSDK_FORMAT_HEIF}};
    for (const auto& c : cases) {
        const auto handles = Sim().shoot(c.kind);
        ASSERT_EQ(handles.size(), 1u);
        ReadHeadExactly(handles[0], c.format);
    }
    const RSDK_ImageInformation none = Info();
    EXPECT_EQ(std::int64_t{none.lFormat}, RSDK_FORMAT_NOIMAGE);
    EXPECT_EQ(none.strFileName[0], '\0');
    EXPECT_EQ(std::int64_t{none.lDataSize}, 0);
    EXPECT_EQ(std::int64_t{none.hImage}, 0);
}

TEST_P(ImageTransfer, RawAndJpegPairComesAsTwoImagesInOrder)
{
    const auto handles = Sim().shoot(camsim::ImageKind::RawJpeg);
    ASSERT_EQ(handles.size(), 2u);
    // The camera's origin bits pass through above the kind.
    const RSDK_ImageInformation first = Info();
    EXPECT_EQ(first.lFormat & 0xFF00, 0x0600);
    std::vector<long> kinds;
    for (std::uint32_t handle : handles) {
        const long kind = Info().lFormat & 0xFF;
        kinds.push_back(kind);
        ReadHeadExactly(handle, kind);
    }
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<long>{RSDK_FORMAT_RAW, RSDK_FORMAT_JPEG}));
    EXPECT_TRUE(Sim().objectHandles().empty());
}

TEST_P(ImageTransfer, LiveViewFrameIsASpecialObject)
{
    const std::uint32_t frame = Sim().liveView();
    ASSERT_NE(frame & 0x80000000u, 0u);
    const RSDK_ImageInformation info = Info();
    EXPECT_EQ(static_cast<std::uint32_t>(info.hImage), frame);
    EXPECT_EQ(info.lFormat & 0xFF, RSDK_FORMAT_SPECIAL);
    ASSERT_EQ(RSDK_DeleteImage(m_h), 0);
    EXPECT_EQ(std::int64_t{Info().lFormat}, RSDK_FORMAT_NOIMAGE);
}

TEST_P(ImageTransfer, BufferCapacityFollowsTheCamera)
{
    Sim().setBufferFrames(10);
    ASSERT_EQ(Sim().shoot().size(), 1u);
    ASSERT_EQ(Sim().shoot().size(), 1u);
    long shot = -1, total = -1;
    ASSERT_EQ(RSDK_GetBufferCapacity(m_h, &shot, &total), 0);
    EXPECT_EQ(shot, 2);
    EXPECT_EQ(total, 2 + Sim().property(kFreeFrames).value());
    EXPECT_EQ(total, 10);
    ASSERT_EQ(RSDK_DeleteImage(m_h), 0);
    ASSERT_EQ(RSDK_GetBufferCapacity(m_h, &shot, &total), 0);
    EXPECT_EQ(shot, 1);
    EXPECT_EQ(total, 1 + Sim().property(kFreeFrames).value());
    // The changed-property report of the fill: all queued objects, and the last 0xD20E change taken out.
    std::vector<PropData> changes = {{kFreeFrames, 1, 0}, {0x5005, 2, 0}, {kFreeFrames, 3, 0}};
    RSDK_PROPERTY entry{};
    ASSERT_EQ(CCameraCommandGetBufferCapacity::DevPropToApiParam(m_h, changes, &entry), NsSDK::SDKErr_OK);
    EXPECT_EQ(entry.llValue[0], 1);
    EXPECT_EQ(entry.llValue[1], 1 + Sim().property(kFreeFrames).value());
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].wPropCode, 0x5005);
    EXPECT_EQ(RSDK_GetBufferCapacity(m_h, nullptr, &total), -1);
    EXPECT_EQ(LastError(), (std::pair<long, long>{0x1200, 0x1002}));
}

TEST_P(ImageTransfer, ArgumentAndQueueErrors)
{
    std::vector<unsigned char> buffer(16);
    EXPECT_EQ(RSDK_ReadImageInfo(m_h, nullptr), -1);
    EXPECT_EQ(LastError(), (std::pair<long, long>{0x1201, 0x1002}));
    EXPECT_EQ(RSDK_ReadImage(m_h, buffer.data(), 0), -1);
    EXPECT_EQ(LastError(), (std::pair<long, long>{0x1203, 0x1002}));
    EXPECT_EQ(RSDK_ReadPreview(m_h, nullptr, 16), -1);
    EXPECT_EQ(LastError(), (std::pair<long, long>{0x1202, 0x1002}));
    EXPECT_EQ(RSDK_ReadImage(m_h, buffer.data(), buffer.size()), -1);
    EXPECT_EQ(LastError(), (std::pair<long, long>{0x1203, 0x9001}));
    EXPECT_EQ(RSDK_DeleteImage(m_h), -1);
    EXPECT_EQ(LastError(), (std::pair<long, long>{0x1204, 0x1001}));
}

TEST_P(ImageTransfer, TooSmallBufferKeepsThePictureOnTheCamera)
{
    const auto handles = Sim().shoot(camsim::ImageKind::Jpeg);
    const RSDK_ImageInformation info = Info();
    std::vector<unsigned char> small(static_cast<std::size_t>(info.lDataSize / 2) + 8, 0xEE);
    const std::size_t room = small.size() - 8;
    EXPECT_EQ(RSDK_ReadImage(m_h, small.data(), room), -1);
    for (std::size_t i = room; i < small.size(); ++i)
        ASSERT_EQ(small[i], 0xEE) << "written past the buffer";
    EXPECT_EQ(Sim().objectHandles(), handles);
    ReadHeadExactly(handles[0], RSDK_FORMAT_JPEG);
}

TEST_P(ImageTransfer, ShortTransferKeepsThePictureOnTheCamera)
{
    const auto handles = Sim().shoot(camsim::ImageKind::Jpeg);
    const RSDK_ImageInformation info = Info();
    std::vector<unsigned char> image(static_cast<std::size_t>(info.lDataSize));
    // The camera ends the data phase early and answers OK.
    Sim().shortenNextData(image.size() / 2);
    EXPECT_EQ(RSDK_ReadImage(m_h, image.data(), image.size()), -1);
    EXPECT_EQ(LastError().first, 0x1203);
    EXPECT_EQ(Sim().objectHandles(), handles) << "a picture read in part must stay on the camera";
    ReadHeadExactly(handles[0], RSDK_FORMAT_JPEG);
}

TEST_P(ImageTransfer, BusyCameraIsAskedAgainWithinBounds)
{
    const auto handles = Sim().shoot(camsim::ImageKind::Jpeg);
    RSDK_ImageInformation info{};
    // A short busy spell is waited out.
    Sim().failNext(kGetObjectInfo, kDeviceBusy, 3);
    ASSERT_EQ(RSDK_ReadImageInfo(m_h, &info), 0);
    EXPECT_EQ(static_cast<std::uint32_t>(info.hImage), handles[0]);
    // A camera that stays busy ends the call; the picture stays queued and is read once the camera answers.
    Sim().failNext(kGetObjectInfo, kDeviceBusy, 100000);
    EXPECT_EQ(RSDK_ReadImageInfo(m_h, &info), -1);
    EXPECT_EQ(LastError(), (std::pair<long, long>{0x1201, 0x1006}));
    Sim().failNext(kGetObjectInfo, kDeviceBusy, 0);
    ReadHeadExactly(handles[0], RSDK_FORMAT_JPEG);
}

TEST_P(ImageTransfer, InformationReadThatTimesOutKeepsThePictureQueued)
{
    const auto handles = Sim().shoot(camsim::ImageKind::Jpeg);
    long shot = 0, total = 0;
    ASSERT_EQ(RSDK_GetBufferCapacity(m_h, &shot, &total), 0);
    CSDKAPI::GetBoundInstance(m_h)->SetCmdTimeout(200);
    Sim().stallNext(kGetObjectInfo, 600);
    RSDK_ImageInformation info{};
    EXPECT_EQ(RSDK_ReadImageInfo(m_h, &info), -1);
    EXPECT_EQ(LastError(), (std::pair<long, long>{0x1201, 0x2002}));
    EXPECT_EQ(CCameraHandleData::GetCameraHandleData(m_h)->GetTopImageObj(), handles[0]);
    // The late answer is passed over; the picture is read once the camera answers in time.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    CSDKAPI::GetBoundInstance(m_h)->SetCmdTimeout(15000);
    ReadHeadExactly(handles[0], RSDK_FORMAT_JPEG);
}

TEST_P(ImageTransfer, PictureWhoseDeletionFailsOrIsAnsweredLateIsDeliveredWhole)
{
    // Late: the camera deletes the object but answers after the time limit. Refused: the camera keeps it.
    const struct {
        const char* what;
        bool late;
    } cases[] = {{"answered late", true}, {"refused", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto handles = Sim().shoot(camsim::ImageKind::Jpeg);
        const auto data = Sim().objectData(handles.at(0)).value();
        ASSERT_EQ(static_cast<std::uint32_t>(Info().hImage), handles[0]);
        if (c.late) {
            CSDKAPI::GetBoundInstance(m_h)->SetCmdTimeout(200);
            Sim().stallNext(kDeleteObject, 600);
        } else {
            Sim().failNext(kDeleteObject, kGeneralError, 1);
        }
        std::vector<unsigned char> image(data.size());
        EXPECT_EQ(RSDK_ReadImage(m_h, image.data(), image.size()), 0);
        EXPECT_EQ(image, data);
        if (c.late) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            CSDKAPI::GetBoundInstance(m_h)->SetCmdTimeout(15000);
            EXPECT_TRUE(Sim().objectHandles().empty());
        } else {
            EXPECT_EQ(Sim().objectHandles(), handles) << "the camera keeps what it did not delete";
        }
        // The picture delivered is not queued again while the camera stays open; the next one is read as usual.
        const auto next = Sim().shoot(camsim::ImageKind::Raw);
        ReadHeadExactly(next.at(0), RSDK_FORMAT_RAW);
        EXPECT_EQ(std::int64_t{Info().lFormat}, RSDK_FORMAT_NOIMAGE);
        ASSERT_EQ(RSDK_ClearAllImage(m_h), 0);
    }
}

TEST_P(ImageTransfer, PassedOverPictureStaysOnTheCameraAndIsMetAgainInTheNextSession)
{
    const auto passed = Sim().shoot(camsim::ImageKind::Jpeg);
    const auto behind = Sim().shoot(camsim::ImageKind::Jpeg);
    ASSERT_EQ(static_cast<std::uint32_t>(Info().hImage), passed.at(0));
    ASSERT_EQ(RSDK_PassOverImage(m_h), 0);
    ReadHeadExactly(behind.at(0), RSDK_FORMAT_JPEG);
    // Later lists of the camera do not queue it again.
    const auto later = Sim().shoot(camsim::ImageKind::Jpeg);
    ReadHeadExactly(later.at(0), RSDK_FORMAT_JPEG);
    EXPECT_EQ(std::int64_t{Info().lFormat}, RSDK_FORMAT_NOIMAGE);
    EXPECT_EQ(Sim().objectHandles(), passed);
    EXPECT_EQ(RSDK_PassOverImage(m_h), -1);
    EXPECT_EQ(LastError(), (std::pair<long, long>{0x1205, 0x1001}));
    // The next session meets it again at the head.
    RSDK_Close(m_h);
    ASSERT_TRUE(Open());
    EXPECT_EQ(static_cast<std::uint32_t>(Info().hImage), passed[0]);
}

TEST_P(ImageTransfer, PictureTheCameraStaysBusyWithLetsTheNextOnePass)
{
    const auto first = Sim().shoot(camsim::ImageKind::Jpeg);
    const auto second = Sim().shoot(camsim::ImageKind::Jpeg);
    long shot = 0, total = 0;
    ASSERT_EQ(RSDK_GetBufferCapacity(m_h, &shot, &total), 0);
    ASSERT_EQ(shot, 2);
    // The camera is busy with the first picture for all the retries of one call.
    Sim().failNext(kGetObjectInfo, kDeviceBusy, CCameraCommandReadImage::BUSY_RETRY_MAX);
    ReadHeadExactly(second[0], RSDK_FORMAT_JPEG);
    ReadHeadExactly(first[0], RSDK_FORMAT_JPEG);
}

TEST_P(ImageTransfer, PictureSurvivesACutConnectionAndIsReadAfterReopening)
{
    const auto handles = Sim().shoot(camsim::ImageKind::Raw);
    const RSDK_ImageInformation info = Info();
    std::vector<unsigned char> image(static_cast<std::size_t>(info.lDataSize));
    Sim().dropAfter(static_cast<std::uint64_t>(info.lDataSize / 3));
    EXPECT_EQ(RSDK_ReadImage(m_h, image.data(), image.size()), -1);
    EXPECT_EQ(Sim().objectHandles(), handles) << "the picture must stay on the camera";
    // The SDK closes the lost camera on its own; the camera is then found and opened again.
    m_h = nullptr;
    bool reopened = false;
    for (int i = 0; i < 100 && !(reopened = Open()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(reopened);
    ReadHeadExactly(handles[0], RSDK_FORMAT_RAW);
}

TEST_P(ImageTransfer, PictureStillBeingWrittenStaysOnTheCameraUntilItHasASize)
{
    // The camera announces the picture once, while it still writes it, and not again when it has finished.
    Sim().setAnnounceFinishedPictures(false);
    Sim().setWritingPictures(true);
    const auto handles = Sim().shoot(camsim::ImageKind::Jpeg);
    EXPECT_EQ(std::int64_t{Info().lFormat}, RSDK_FORMAT_NOIMAGE);
    EXPECT_EQ(Sim().objectHandles(), handles) << "a picture without its size yet must not be deleted";
    Sim().setWritingPictures(false);
    ReadHeadExactly(handles[0], RSDK_FORMAT_JPEG);
}

TEST_P(ImageTransfer, PictureIsFoundAgainAfterAFailedLookAtTheCamera)
{
    // Each failure comes once, after the camera's one announcement of the picture has been read; the picture
    // must still arrive while the camera stays connected, on the next calls and without another shot.
    const struct {
        const char* what;
        std::uint16_t operation;
        bool queuedFirst;  // the failure meets the picture in the queue (the information read drops it)
        bool capacity;     // found by the buffer capacity rather than the information read
    } cases[] = {
        {"object list during the refresh", kGetObjectHandles, false, false},
        {"information of the only new object", kGetObjectInfo, false, false},
        {"information of the queued head", kGetObjectInfo, true, false},
        {"object list, then the capacity looks", kGetObjectHandles, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto handles = Sim().shoot(camsim::ImageKind::Jpeg);
        ASSERT_EQ(handles.size(), 1u);
        RSDK_ImageInformation info{};
        if (c.queuedFirst) {
            long shot = 0, total = 0;
            ASSERT_EQ(RSDK_GetBufferCapacity(m_h, &shot, &total), 0);
            ASSERT_EQ(shot, 1);
        }
        Sim().failNext(c.operation, kGeneralError, 1);
        RSDK_ReadImageInfo(m_h, &info);
        EXPECT_NE(static_cast<std::uint32_t>(info.hImage), handles[0]);
        EXPECT_EQ(Sim().objectHandles(), handles) << "the picture must stay on the camera";
        if (c.capacity) {
            long shot = 0, total = 0;
            ASSERT_EQ(RSDK_GetBufferCapacity(m_h, &shot, &total), 0);
            EXPECT_EQ(shot, 1);
        }
        ReadHeadExactly(handles[0], RSDK_FORMAT_JPEG);
        EXPECT_EQ(std::int64_t{Info().lFormat}, RSDK_FORMAT_NOIMAGE);
    }
}

TEST_P(ImageTransfer, ClearAllImageEmptiesCameraAndQueue)
{
    Sim().shoot();
    Sim().shoot();
    ASSERT_NE(std::int64_t{Info().lFormat}, RSDK_FORMAT_NOIMAGE);
    ASSERT_EQ(RSDK_ClearAllImage(m_h), 0);
    EXPECT_TRUE(Sim().objectHandles().empty());
    EXPECT_EQ(std::int64_t{Info().lFormat}, RSDK_FORMAT_NOIMAGE);
}

TEST_P(ImageTransfer, RefreshKeepsTheOtherChangesOfTheCamera)
{
    // The refresh reads the camera's change list, which the read empties: a setting changed on the camera at the
    // same time must still be reported.
    ASSERT_TRUE(Sim().setProperty(0x500B, 4));
    Sim().shoot();
    ASSERT_NE(std::int64_t{Info().lFormat}, RSDK_FORMAT_NOIMAGE);
    auto changed = std::make_unique<RSDK_CHANGEDPROPERTY>();
    ASSERT_EQ(RSDK_GetChangedProperty(m_h, changed.get()), 0);
    bool metering = false;
    for (int i = 0; i < changed->wCount; ++i) {
        const std::int64_t api = changed->Property[i].llApiCode;
        const std::int64_t value = changed->Property[i].llValue[0];
        if (api == 0x1319)
            metering = value == 4;
    }
    EXPECT_TRUE(metering);
}

INSTANTIATE_TEST_SUITE_P(Links, ImageTransfer, ::testing::Values(Link::Usb, Link::Network), LinkName);

TEST(ImageKind, DecidedFromTheNameAndTheHandle)
{
    const struct {
        std::uint32_t handle;
        const char* name;
        long kind;
    } cases[] = {
        {1, "DSC00001.RQX", RSDK_FORMAT_RAW},
        {1, "dsc00001.rqx", RSDK_FORMAT_RAW},
        {1, "DSC00001.TIF", RSDK_FORMAT_TIFF},
        {1, "DSC00001.HEIC", RSDK_FORMAT_HEIF},
        {1, "DSC00001.JPG", RSDK_FORMAT_JPEG},
        {1, "DSC00001.HIF", RSDK_FORMAT_JPEG},
        {0x80000001u, "DSC00001.RQX", RSDK_FORMAT_SPECIAL},
        {1, "", RSDK_FORMAT_JPEG},
        {1, "R", RSDK_FORMAT_JPEG},
        {1, "Rab", RSDK_FORMAT_RAW},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CCameraCommandReadImage::ImageKind(c.handle, c.name), c.kind) << c.name;
}

}  // namespace
