// The simulator's JPEG, RAW and HEIF images read through the bridge's calls give back what the simulator wrote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camsim/ImageFactory.h"
#include "imaging/CExifMetaInfo.h"
#include "imaging/CHeifBoxInfo.h"
#include "imaging/RawEmbeddedJpeg.h"

namespace {

// The starting values match no expected result, so a field that was never read fails its
// comparison.
struct Read {
    int init = -99;
    std::string mediaPath;
    int flag = -1;
    std::string date;
    int shots = -1;
};

// Asks for Exif before Init on both routes; heif only picks the matching pair of calls. Failures
// use EXPECT because ASSERT needs a function that returns void.
Read readAsTheBridge(CExifMetaInfo& info, bool heif)
{
    Read r;
    int w = 0, h = 0;
    EXPECT_TRUE(heif ? info.IsExifForHeif() : info.IsExif(&w, &h));
    r.init = heif ? info.InitForHeif() : info.Init();
    // One byte more than the 260 passed on, and zeroed, so the text stays terminated.
    char text[261] = {};
    if (info.GetMakerNoteTagInfo(0x1439, 260, text) == 0)
        r.mediaPath = text;
    // The result is not checked here: if the tag is missing, flag stays -1 and expectShot reports
    // it.
    info.GetMakerNoteTagInfo(0x1100, &r.flag);
    char date[261] = {};
    // 20 bytes hold the 19 characters of an Exif date and its terminating zero.
    if (info.GetExifTagInfo(0x9003, 20, date) == 0)
        r.date = date;
    EXPECT_EQ(info.GetMakerNoteTagInfo(0x1438, &r.shots), 0);
    return r;
}

// Path and date are worked out again from the shot number by the simulator's own helpers, so no
// literals need updating.
void expectShot(const Read& r, std::uint32_t shot, camsim::ImageFormat format, std::uint16_t flag)
{
    EXPECT_EQ(r.init, 0);
    EXPECT_EQ(r.mediaPath, camsim::imageMediaPath(shot, format));
    EXPECT_EQ(r.flag, flag);
    EXPECT_EQ(r.date, camsim::imageDateTime(shot));
    EXPECT_EQ(r.shots, int(shot));
}

}  // namespace

TEST(CamsimImages, MetadataMatchesWhatTheSimulatorWrote)
{
    for (std::uint32_t shot : {1u, 57u}) {
        // Shot 57 stores flag 0, which shows that a stored zero is told apart from a tag that was
        // not read.
        const std::uint16_t flag = shot == 1 ? 6 : 0;
        {
            auto jpeg =
                camsim::makeImage({.shot = shot, .format = camsim::ImageFormat::Jpeg, .makerFlag = flag}).bytes();
            CExifMetaInfo info;
            ASSERT_EQ(info.Open(jpeg.data(), std::uint32_t(jpeg.size())), 0);
            expectShot(readAsTheBridge(info, false), shot, camsim::ImageFormat::Jpeg, flag);
        }
        {
            auto raw = camsim::makeImage({.shot = shot, .format = camsim::ImageFormat::Raw, .makerFlag = flag}).bytes();
            std::uint32_t offset = 0, length = 0;
            // Must stop the test on failure, because the offset is added to the data pointer
            // below.
            ASSERT_TRUE(imaging::findRawEmbeddedJpeg(raw.data(), raw.size(), offset, length));
            CExifMetaInfo info;
            ASSERT_EQ(info.Open(raw.data() + offset, length), 0);
            expectShot(readAsTheBridge(info, false), shot, camsim::ImageFormat::Raw, flag);
        }
        {
            auto heif =
                camsim::makeImage({.shot = shot, .format = camsim::ImageFormat::Heif, .makerFlag = flag}).bytes();
            Pelagon::Heif::CHeifBoxInfo boxes;
            ASSERT_EQ(boxes.Analyze(reinterpret_cast<char*>(heif.data()), heif.size()), 0);
            ASSERT_TRUE(boxes.m_bHasExif);
            // Checked before the first bytes of the JPEG are read.
            ASSERT_GT(boxes.m_nJpegSize, 0u);
            // FF D8 is the marker that starts every JPEG stream.
            EXPECT_EQ(boxes.m_pJpegData[0], 0xFF);
            EXPECT_EQ(boxes.m_pJpegData[1], 0xD8);
            CExifMetaInfo info;
            ASSERT_EQ(
                info.OpenForHeifData(heif.data(), std::uint32_t(heif.size()), boxes.m_nExifOffset, boxes.m_nExifLength),
                0);
            expectShot(readAsTheBridge(info, true), shot, camsim::ImageFormat::Heif, flag);
            // The HEIF's inner JPEG carries the same metadata.
            CExifMetaInfo inner;
            // The inner image is opened as a plain JPEG, so it takes the non-HEIF route.
            ASSERT_EQ(inner.Open(boxes.m_pJpegData, std::uint32_t(boxes.m_nJpegSize)), 0);
            EXPECT_EQ(readAsTheBridge(inner, false).shots, int(shot));
        }
    }
}
