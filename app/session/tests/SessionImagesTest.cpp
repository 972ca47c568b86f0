// New images and previews read through the session from camsim, and the image buffer itself.
#include "SessionFixture.h"
#include "camsim/ImageFactory.h"

using sessiontest::SessionFixture;

namespace {

// An image buffer held for a test and released at its end.
struct HeldImage {
    HeldImage() : image(new CCameraData()) {}
    ~HeldImage() { image->Release(); }
    CCameraData* image;
};

std::vector<std::uint8_t> bytesOf(const CCameraData& image)
{
    return std::vector<std::uint8_t>(image.GetData(), image.GetData() + image.GetSize());
}

}  // namespace

class SessionImages : public SessionFixture {
protected:
    // CheckNewImage until an image waits (the SDK sees new objects on its next refresh).
    long WaitForImage(CKVCamera& camera)
    {
        long result = -1;
        sessiontest::waitUntil([&] { return (result = camera.CheckNewImage()) != -1; }, 10);
        return result;
    }
};

TEST_F(SessionImages, JpegAndRawJpegPairAreFoundAndReadByteExactWithNamesKindsAndDates)
{
    camsim::Simulator& simulator = UsbCamera("Q-M3");
    CKVCamera& camera = OpenConnected();
    simulator.setMakerFlag(6);
    struct File {
        camsim::ImageFormat format;
        unsigned int code;
        const char* extension;
    };
    struct Shot {
        camsim::ImageKind kind;
        std::vector<File> files;
    };
    const Shot shots[] = {
        {camsim::ImageKind::Jpeg, {{camsim::ImageFormat::Jpeg, 0, ".JPG"}}},
        {camsim::ImageKind::RawJpeg, {{camsim::ImageFormat::Raw, 1, ".RQX"}, {camsim::ImageFormat::Jpeg, 0, ".JPG"}}},
    };
    std::uint32_t shotNumber = 0;
    for (const Shot& shot : shots) {
        ++shotNumber;
        const std::vector<std::uint32_t> handles = simulator.shoot(shot.kind);
        ASSERT_EQ(handles.size(), shot.files.size());
        for (std::size_t i = 0; i < handles.size(); ++i) {
            SCOPED_TRACE("shot " + std::to_string(shotNumber) + " file " + std::to_string(i));
            const File& file = shot.files[i];
            const std::vector<std::uint8_t> expected = *simulator.objectData(handles[i]);
            ASSERT_EQ(WaitForImage(camera), 0);
            // The second file of the pair is asked for by its kind, as the tether service does.
            EXPECT_EQ(camera.CheckNextImage(file.code != 1), 0);
            EXPECT_EQ(camera.CheckNextImage(file.code == 1), -1);

            HeldImage held;
            char fileName[261] = "x", originalName[261] = "x", folder[261] = "x";
            ASSERT_EQ(camera.ReadImage(held.image, fileName, originalName, folder), 0);
            EXPECT_TRUE(bytesOf(*held.image) == expected) << "bytes differ from the camera's object";
            EXPECT_EQ(held.image->format, file.code);
            EXPECT_EQ(held.image->isRaw, file.code == 1 ? 1 : 0);
            EXPECT_EQ(held.image->kind, 1u);
            EXPECT_EQ(held.image->makerNoteFlag, 1);
            EXPECT_EQ(held.image->dateTimeOriginal, camsim::imageDateTime(shotNumber));
            char generated[32];
            std::snprintf(generated, sizeof generated, "%08u%s", shotNumber, file.extension);
            EXPECT_STREQ(fileName, generated);
            EXPECT_EQ(std::string(originalName), camsim::imageFileName(shotNumber, file.format));
            EXPECT_EQ(std::string(folder), camsim::imageFolderName(shotNumber));
        }
    }
    EXPECT_EQ(camera.CheckNewImage(), -1) << "nothing waits once every file was read";
}

TEST_F(SessionImages, PreviewOfTheWaitingImageIsItsThumbnailWithTheKindOfItsOrigin)
{
    camsim::Simulator& simulator = UsbCamera("Q-M3");
    CKVCamera& camera = OpenConnected();
    // The association byte of the camera's object gives the preview's source kind.
    const struct {
        std::uint8_t origin;
        camsim::ImageKind kind;
        std::uint64_t expected;
    } cases[] = {
        {0x03, camsim::ImageKind::Jpeg, 2},
        {0x06, camsim::ImageKind::Raw, 1},
        {0x08, camsim::ImageKind::Heif, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("origin " + std::to_string(c.origin));
        simulator.setObjectOrigin(c.origin);
        const std::vector<std::uint32_t> handles = simulator.shoot(c.kind);
        ASSERT_EQ(handles.size(), 1u);
        ASSERT_EQ(WaitForImage(camera), 0);
        HeldImage held;
        held.image->makerNoteFlag = 1;
        held.image->dateTimeOriginal = "kept";
        ASSERT_EQ(camera.ReadPreview(held.image), 0);
        EXPECT_TRUE(bytesOf(*held.image) == *simulator.thumbData(handles[0]));
        EXPECT_EQ(held.image->kind, c.expected);
        EXPECT_EQ(held.image->format, 0u);
        EXPECT_EQ(held.image->isRaw, 0);
        EXPECT_EQ(held.image->makerNoteFlag, 1);
        EXPECT_EQ(held.image->dateTimeOriginal, "kept");
        // The picture itself is read, so that the next one waits.
        char fileName[261] = {};
        ASSERT_EQ(camera.ReadImage(held.image, fileName, nullptr, nullptr), 0);
    }
}

TEST_F(SessionImages, SkippedAndUnfinishedImagesLeaveTheBufferAsItWas)
{
    writeSettings({{"TransferJPEG", false}});
    camsim::Simulator& simulator = UsbCamera("Q-M3");
    CKVCamera& camera = OpenConnected();
    HeldImage held;
    std::uint8_t old[] = {1, 2, 3};
    held.image->SetData(old, sizeof old, 1, 7, false);

    // A JPEG the settings do not transfer: CheckNewImage passes the skip on, ReadImage does not.
    simulator.shoot(camsim::ImageKind::Jpeg);
    EXPECT_EQ(WaitForImage(camera), RAVEL_ERR_SKIPPED);
    simulator.shoot(camsim::ImageKind::Jpeg);
    char fileName[261] = {};
    long result = 0;
    sessiontest::waitUntil(
        [&] {
            return (result = camera.ReadImage(held.image, fileName, nullptr, nullptr)) != -1 ||
                   simulator.objectHandles().empty();
        },
        10);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(simulator.objectHandles().empty()) << "the skipped JPEG was deleted on the camera";

    // A picture the camera is still writing has size 0.
    simulator.setWritingPictures(true);
    simulator.shoot(camsim::ImageKind::Raw);
    EXPECT_EQ(camera.CheckNewImage(), -1);
    EXPECT_EQ(camera.ReadImage(held.image, fileName, nullptr, nullptr), -1);

    // A transfer cut in the middle fails and the buffer keeps its old bytes.
    simulator.setWritingPictures(false);
    ASSERT_EQ(WaitForImage(camera), 0);
    simulator.dropAfter(64);
    EXPECT_NE(camera.ReadImage(held.image, fileName, nullptr, nullptr), 0);
    EXPECT_EQ(bytesOf(*held.image), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(held.image->format, 1u);
    EXPECT_EQ(held.image->kind, 7u);
}

TEST(CCameraData, CopiesOrAdoptsAndTheLastReleaseFreesIt)
{
    auto* image = new CCameraData();
    std::uint8_t source[] = {9, 8, 7};
    image->SetData(source, sizeof source, 1, 3, false);
    source[0] = 0;
    EXPECT_EQ(image->GetData()[0], 9) << "copied, not shared";
    EXPECT_EQ(image->isRaw, 1);
    auto* adopted = new std::uint8_t[2]{5, 6};
    image->makerNoteFlag = 1;
    image->SetData(adopted, 2, 2, 1, true);
    EXPECT_EQ(image->GetData(), adopted) << "adopted without a copy; freed by the object";
    EXPECT_EQ(image->isRaw, 0);
    EXPECT_EQ(image->makerNoteFlag, 1);
    image->Reset();
    EXPECT_EQ(image->GetData(), nullptr);
    EXPECT_EQ(image->GetSize(), 0u);
    EXPECT_EQ(image->AddRef(), 2);
    EXPECT_EQ(image->Release(), 1);
    EXPECT_EQ(image->Release(), 0);  // freed; the sanitizer builds catch a leak or a double free
}
