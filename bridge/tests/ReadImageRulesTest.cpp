// ReadImage's hand-off to a dummy-shoot waiter, on a scripted SDK whose image read leaves the caller's buffer as
// it was: the test puts the picture there itself.
#include <cstring>

#include "ImageFixtures.h"
#include "ScriptedSdkFixture.h"
#include "platform/Events.h"
#include "platform/Handles.h"
#include "ravel/RavelAPI.h"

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
        m_picture = fixtures::buildExifJpeg(spec);
        *size = m_picture.size();
        unsigned int format = 0;
        unsigned long source = 0;
        char fileName[261];
        unsigned char flag = 0;
        _RAVEL_INFO* handle = m_info.get();
        return ReadImage(&handle, m_picture.data(), size, &format, &source, fileName, nullptr, nullptr, &flag,
                         nullptr);
    }

    fixtures::Bytes m_picture;
};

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
