// The settings block against the camera simulator over both links: read, the camera changed, written back.
#include <vector>

#include "OpenCameraFixture.h"

namespace {

// Checks the backup block from the caller's side: query the size, read the block, alter the
// simulated camera and write the block back. The simulator's properties are read directly, so a
// restore is judged by the camera's state and not by the SDK's answer. The other tests cover short
// buffers, null arguments and a malformed block.
constexpr std::uint16_t kWhiteBalance = 0x5005;
constexpr std::uint16_t kExposureBias = 0x5010;

using BackupSettings = OpenCameraFixture;

TEST_P(BackupSettings, ReadChangedAndRestored)
{
    const auto balance = Sim().property(kWhiteBalance).value();
    const auto bias = Sim().property(kExposureBias).value();

    long size = 0;
    ASSERT_EQ(RSDK_GetBackupSettings(m_h, &size, nullptr), 0);
    ASSERT_GT(size, 0);
    std::vector<unsigned char> block(static_cast<std::size_t>(size));
    ASSERT_EQ(RSDK_GetBackupSettings(m_h, &size, block.data()), 0);
    EXPECT_EQ(size, static_cast<long>(block.size()));

    // The new values must differ from the saved ones, or the restore would pass without doing
    // anything: a balance of 4 becomes 2, any other becomes 4.
    ASSERT_TRUE(Sim().setProperty(kWhiteBalance, balance == 4 ? 2 : 4));
    ASSERT_TRUE(Sim().setProperty(kExposureBias, bias + 1000));
    ASSERT_EQ(RSDK_SetBackupSettings(m_h, size, block.data()), 0);
    EXPECT_EQ(Sim().property(kWhiteBalance), balance);
    EXPECT_EQ(Sim().property(kExposureBias), bias);
}

TEST_P(BackupSettings, NeverWritesPastTheCallersRoom)
{
    long size = 0;
    ASSERT_EQ(RSDK_GetBackupSettings(m_h, &size, nullptr), 0);
    // The fill byte 0xEE makes a stray write visible: after the refused read the whole block must
    // still hold it, including the part within the stated room.
    std::vector<unsigned char> block(static_cast<std::size_t>(size), 0xEE);
    long room = size - 8;
    EXPECT_EQ(RSDK_GetBackupSettings(m_h, &room, block.data()), -1);
    EXPECT_EQ(LastError(), (std::pair<long, long>{0x1376, 0x1002}));
    EXPECT_EQ(room, size) << "the caller learns the size it needs";
    EXPECT_EQ(std::vector<unsigned char>(static_cast<std::size_t>(size), 0xEE), block);
}

TEST_P(BackupSettings, ArgumentErrors)
{
    long size = 0;
    EXPECT_EQ(RSDK_SetBackupSettings(m_h, 16, nullptr), -1);
    EXPECT_EQ(LastError(), (std::pair<long, long>{0x1375, 0x1002}));
    EXPECT_EQ(RSDK_GetBackupSettings(m_h, nullptr, nullptr), -1);
    EXPECT_EQ(LastError(), (std::pair<long, long>{0x1376, 0x1002}));
    // A block the camera cannot take is refused by the camera, not by the SDK.
    unsigned char junk[16] = {1, 2, 3};
    EXPECT_EQ(RSDK_SetBackupSettings(m_h, sizeof junk, junk), -1);
    // A size query still succeeds after the refusal, so the bad block has not broken the session.
    EXPECT_EQ(RSDK_GetBackupSettings(m_h, &size, nullptr), 0);
}

// Each test runs once per link, so the three tests give six cases.
INSTANTIATE_TEST_SUITE_P(Links, BackupSettings, ::testing::Values(Link::Usb, Link::Network), LinkName);

}  // namespace
