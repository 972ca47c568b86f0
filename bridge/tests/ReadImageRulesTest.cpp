// ReadImage's hand-off to a dummy-shoot waiter, on a scripted SDK whose image read leaves the caller's buffer as
// it was: the test puts the picture there itself.
#include <cstring>

#include "ImageFixtures.h"
#include "ScriptedSdkFixture.h"
#include "objects/Obj_Ravel.h"
#include "platform/Events.h"
#include "platform/Handles.h"
#include "ravel/RavelAPI.h"
#include "testsupport/ScopedEnv.h"

class ReadImageRulesTest : public ScriptedSdkFixture {
protected:
    void SetUp() override
    {
        ScriptedSdkFixture::SetUp();
        m_info->hDummyShootEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    }
    void TearDown() override
    {
        CloseHandle(m_info->hDummyShootEvent);
        ScriptedSdkFixture::TearDown();
    }

    // The second call on a JPEG whose maker note holds this shot counter.
    int Transfer(std::uint32_t shotCounter, unsigned long* size)
    {
        fixtures::ExifSpec spec;
        spec.shotCounter = shotCounter;
        return Transfer(fixtures::buildExifJpeg(spec), 0, size);
    }
    // The second call on these bytes, read as the format given (0 JPEG, 1 RAW, 2 HEIF).
    int Transfer(fixtures::Bytes bytes, unsigned int format, unsigned long* size)
    {
        m_picture = std::move(bytes);
        *size = m_picture.size();
        unsigned long source = 0;
        unsigned char flag = 0;
        std::strcpy(m_fileName, "untouched");
        _RAVEL_INFO* handle = m_info.get();
        return ReadImage(&handle, m_picture.data(), size, &format, &source, m_fileName, nullptr, nullptr, &flag,
                         nullptr);
    }

    fixtures::Bytes m_picture;
    char m_fileName[261] = {};
};

TEST_F(ReadImageRulesTest, TransferredPictureWhoseNamesCannotBeMadeIsHandedOverWithoutThem)
{
    fixtures::ExifSpec noMakerNote;
    noMakerNote.withMakerNote = false;
    fixtures::Bytes rawCutShort = fixtures::buildRaw(fixtures::buildExifJpeg({}));
    rawCutShort.resize(rawCutShort.size() - 10);  // its embedded JPEG's fields point past the bytes
    const struct {
        const char* what;
        fixtures::Bytes bytes;
        unsigned int format;
    } cases[] = {
        {"JPEG without a maker note", fixtures::buildExifJpeg(noMakerNote), 0},
        {"JPEG the camera named as a RAW", fixtures::buildExifJpeg({}), 1},
        {"RAW whose preview lies outside its bytes", rawCutShort, 1},
    };
    for (const auto& c : cases) {
        unsigned long size = 0;
        const std::size_t bytes = c.bytes.size();
        EXPECT_EQ(Transfer(c.bytes, c.format, &size), RAVEL_OK) << c.what;
        EXPECT_EQ(size, bytes) << c.what;
        EXPECT_STREQ(m_fileName, "") << c.what;
    }
    // A picture with its names still gets the generated one.
    unsigned long size = 0;
    EXPECT_EQ(Transfer(42, &size), RAVEL_OK);
    EXPECT_STREQ(m_fileName, "00000042.JPG");
}

TEST_F(ReadImageRulesTest, DummyShotTakesItsOwnPictureAndItsPartnerOnly)
{
    // One picture waits on the camera when the dummy shot is asked for: it still goes to the host.
    m_state->shootable = 1;
    auto* ravel = new Obj_Ravel(m_info.get());
    ravel->SetDummyShoot(1);
    ravel->release();
    unsigned long size = 0;
    EXPECT_EQ(Transfer(5, &size), RAVEL_OK);
    EXPECT_EQ(size, m_picture.size());
    EXPECT_EQ(WaitForSingleObject(m_info->hDummyShootEvent, 0), WAIT_TIMEOUT);
    EXPECT_EQ(Transfer(17, &size), RAVEL_ERR_FAILED);
    EXPECT_EQ(WaitForSingleObject(m_info->hDummyShootEvent, 0), WAIT_OBJECT_0);
    // Another shot comes before any partner: the hand-off is over, and a later picture that meets its counter
    // again (the camera's counter was reset) reaches the host.
    EXPECT_EQ(Transfer(18, &size), RAVEL_OK);
    EXPECT_EQ(Transfer(17, &size), RAVEL_OK);
    EXPECT_EQ(size, m_picture.size());
}

TEST_F(ReadImageRulesTest, ShotCounterZeroIsAnOrdinaryPictureWhenNothingWasHandedOff)
{
    unsigned long size = 0;
    EXPECT_EQ(Transfer(0, &size), RAVEL_OK);
    EXPECT_EQ(size, m_picture.size());
}

TEST_F(ReadImageRulesTest, PictureGoesToTheWaiterAndTheOtherFileOfItsShotIsDropped)
{
    m_info->boDummyShoot = true;
    unsigned long size = 0;
    EXPECT_EQ(Transfer(17, &size), RAVEL_ERR_FAILED);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(m_info->boDummyShoot);
    EXPECT_EQ(WaitForSingleObject(m_info->hDummyShootEvent, 0), WAIT_OBJECT_0);
    // The pair's second file meets the handed-off counter once.
    EXPECT_EQ(Transfer(17, &size), RAVEL_ERR_FAILED);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(Transfer(17, &size), RAVEL_OK);
    EXPECT_EQ(Transfer(18, &size), RAVEL_OK);
}

// The first call's description and transfer decision, with the settings of a temporary home.
class ReadImageDescribeTest : public ReadImageRulesTest {
protected:
    int Describe(long format, unsigned long* size, unsigned int* kind, unsigned long* source)
    {
        m_state->imageFormat = format;
        m_state->imageSize = 4096;
        *size = 0;
        _RAVEL_INFO* handle = m_info.get();
        return ReadImage(&handle, nullptr, size, kind, source, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    testsupport::TempHome m_home;
};

TEST_F(ReadImageDescribeTest, FormatTableGivesKindAndSource)
{
    struct Case {
        long format;
        unsigned long size;
        unsigned int kind;
        unsigned long source;
    };
    // Kinds other than RAW, JPEG and HEIF and origins the camera does not use are passed over: no size, and the
    // queue moves on.
    const Case cases[] = {
        {0x001, 4096, 1, 0}, {0x601, 4096, 1, 1}, {0x307, 4096, 0, 2}, {0x812, 4096, 2, 3},  {0x005, 0, 99, 99},
        {0x305, 77, 99, 99}, {0x009, 0, 99, 99},  {0x501, 0, 99, 99},  {0x10007, 0, 99, 99},
    };
    for (const Case& c : cases) {
        unsigned long size = 0;
        unsigned int kind = 99;
        unsigned long source = 99;
        m_state->imageFormat = c.format;
        m_state->imageSize = 4096;
        size = 77;
        _RAVEL_INFO* handle = m_info.get();
        EXPECT_EQ(ReadImage(&handle, nullptr, &size, &kind, &source, nullptr, nullptr, nullptr, nullptr, nullptr),
                  RAVEL_OK);
        EXPECT_EQ(size, c.size) << std::hex << c.format;
        EXPECT_EQ(kind, c.kind) << std::hex << c.format;
        EXPECT_EQ(source, c.source) << std::hex << c.format;
    }
    EXPECT_EQ(m_state->deletes, 0);
    EXPECT_EQ(m_state->passOvers, 3);
    // A picture too large for any buffer is passed over too.
    m_state->imageFormat = 0x607;
    m_state->imageSize = (long{2} << 30) + 1;
    unsigned long size = 77;
    unsigned int kind = 99;
    unsigned long source = 99;
    _RAVEL_INFO* handle = m_info.get();
    EXPECT_EQ(ReadImage(&handle, nullptr, &size, &kind, &source, nullptr, nullptr, nullptr, nullptr, nullptr),
              RAVEL_OK);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(m_state->passOvers, 4);
    EXPECT_EQ(m_state->deletes, 0);
}

TEST_F(ReadImageDescribeTest, HeifIsDeletedWithoutHeifTransferAndAFailedDeletionKeepsThePicture)
{
    unsigned long size = 0;
    unsigned int kind = 0;
    unsigned long source = 0;
    m_info->boTransferHEIFSupport = false;
    EXPECT_EQ(Describe(0x612, &size, &kind, &source), RAVEL_ERR_SKIPPED);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(m_state->deletes, 1);
    EXPECT_EQ(m_info->lSkipCountJPEG, 1);
    // A JPEG is still transferred and resets the counters.
    EXPECT_EQ(Describe(0x607, &size, &kind, &source), RAVEL_OK);
    EXPECT_EQ(size, 4096u);
    EXPECT_EQ(m_info->lSkipCountJPEG, 0);
    // The camera refuses the deletion: the host reads the picture after all.
    m_state->deleteAnswer = {-1, 0x2019};
    EXPECT_EQ(Describe(0x612, &size, &kind, &source), RAVEL_OK);
    EXPECT_EQ(size, 4096u);
    EXPECT_EQ(m_info->lSkipCountJPEG, 0);
}

TEST_F(ReadImageDescribeTest, AbortReturnsRightAfterTheDecisionWithoutThePriorityCheck)
{
    unsigned long size = 0;
    unsigned int kind = 0;
    unsigned long source = 0;
    EXPECT_EQ(Describe(0x607, &size, &kind, &source), RAVEL_OK);
    EXPECT_EQ(m_state->priorityReads, 1);
    m_info->boAbortReadImage = true;
    EXPECT_EQ(Describe(0x607, &size, &kind, &source), RAVEL_OK);
    EXPECT_EQ(size, 4096u);
    EXPECT_EQ(m_state->priorityReads, 1);
}
