/*
 * Checks the imaging value types on rasters small enough to work out by hand: fractions, RGB
 * rasters and planar YCC images. Most tests fill a source with a known pattern, apply one
 * operation and compare single samples with computed values. Rotation, decimation and layout
 * copies return a new image that the caller owns, or null when refused, so results go straight
 * into a unique_ptr. Attached rasters instead borrow the caller's memory and must be detached.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "imaging/Image_Buffers.h"
#include "imaging/ImagingResult.h"

using namespace imaging;

TEST(Image_Rational, FixedReduceAndEquality)
{
    // The value is scaled by 65,536 and rounded to nearest: 0.587 gives 38,469.6 and so 38,470,
    // where truncation would fail. The three weights then add up to exactly 65,536. The extra
    // parentheses keep the macro from splitting its arguments at the comma inside the braces.
    EXPECT_EQ((Image_Rational{299, 1000}.fixed()), 19595u);
    EXPECT_EQ((Image_Rational{587, 1000}.fixed()), 38470u);
    EXPECT_EQ((Image_Rational{114, 1000}.fixed()), 7471u);
    // A zero denominator yields 0 instead of dividing.
    EXPECT_EQ((Image_Rational{1, 0}.fixed()), 0u);
    EXPECT_TRUE((Image_Rational{2, 4} == Image_Rational{1, 2}));
    // Equal fractions match after reduction, but zeros with different denominators count as
    // different.
    EXPECT_FALSE((Image_Rational{0, 5} == Image_Rational{0, 7}));
    EXPECT_TRUE((Image_Rational{0, 0} == Image_Rational{0, 0}));
    // A huge term with a small one reduces at once (no subtraction loop).
    const Image_Rational r = Image_Rational{0xFFFFFFFEu, 2}.reduce();
    EXPECT_EQ(r.numerator, 0x7FFFFFFFu);
    EXPECT_EQ(r.denominator, 1u);
    EXPECT_FALSE((Image_Rational{0xFFFFFFFFu, 1} == Image_Rational{1, 1}));
}

TEST(Image_RGB, CreateAttachAndRowBytes)
{
    const struct {
        int type;
        std::uint32_t rowBytes;
    } cases[] = {{0, 30}, {1, 32}, {2, 40}};
    // Ten pixels take 30 bytes in type 0, the same rounded up to a multiple of four in type 1, and
    // four bytes per pixel in type 2.
    for (const auto& c : cases) {
        Image_RGB image;
        ASSERT_EQ(image.create(10, 2, c.type), kOK);
        EXPECT_EQ(image.rowBytes(), c.rowBytes) << c.type;
        EXPECT_FALSE(image.attached());
    }
    Image_RGB image;
    EXPECT_EQ(image.create(0, 2, 0), kBadArgument);
    ASSERT_EQ(image.create(4, 4, 0), kOK);
    EXPECT_EQ(image.create(4, 4, 3), kWrongState);  // frees what it held
    EXPECT_EQ(image.data(), nullptr);
    EXPECT_EQ(image.padding(), kWrongState);

    std::uint8_t block[64];
    Image_RGB attached;
    ASSERT_EQ(attached.attach(block, 4, 2, 2), kOK);
    EXPECT_TRUE(attached.attached());
    // While a block is attached, both create and attach are refused; detach has to come first.
    EXPECT_EQ(attached.create(4, 2, 0), kWrongState);
    EXPECT_EQ(attached.attach(block, 4, 2, 2), kWrongState);
    attached.setPixMapRowBytes(0xC100);
    // The top two bits are dropped: 0xC100 becomes 0x0100.
    EXPECT_EQ(attached.rowBytes(), 0x0100u);
    attached.detach();
    EXPECT_EQ(attached.data(), nullptr);
    ASSERT_EQ(attached.attach(block, 4, 2, 1), kOK);
    attached.setPixMapRowBytes(0xC100);
    // Type 1 ignores the given stride and keeps its own, 4 x 3 = 12.
    EXPECT_EQ(attached.rowBytes(), 12u);
    attached.detach();  // the destructor must not free the caller's block
}

TEST(Image_RGB, PaddingZeroesOnlyTheRowTails)
{
    Image_RGB image;
    ASSERT_EQ(image.create(3, 2, 1), kOK);  // 9 bytes used of 12
    // The fill covers two rows of 12 bytes, so a tail byte that padding misses, or a pixel byte it
    // overwrites, is visible.
    std::memset(image.data(), 0xAA, 24);
    ASSERT_EQ(image.padding(), kOK);
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(image.row(y)[i], i < 9 ? 0xAA : 0) << y << "," << i;
}

namespace {

// A type-0 raster whose pixel (x, y) holds x, y, 7.
std::unique_ptr<Image_RGB> coordinates(int w, int h)
{
    auto image = std::make_unique<Image_RGB>();
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(image->create(w, h, 0), kOK);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = image->row(y) + 3 * x;
            p[0] = std::uint8_t(x);
            p[1] = std::uint8_t(y);
            // The constant 7 tells a copied pixel from the zero background, even at (0, 0).
            p[2] = 7;
        }
    return image;
}

const std::uint8_t* pixel(const Image_RGB& image, int x, int y) { return image.row(y) + 3 * x; }

}  // namespace

TEST(Image_RGB, RotationTurnsClockwise)
{
    auto src = coordinates(2, 1);  // A = (0,0), B = (1,0)
    std::unique_ptr<Image_RGB> r1(src->rotatedBy(1)), r3(src->rotatedBy(3)), r2(src->rotatedBy(2));
    ASSERT_TRUE(r1 && r3 && r2);
    EXPECT_EQ(r1->width(), 1);
    EXPECT_EQ(r1->height(), 2);
    EXPECT_EQ(pixel(*r1, 0, 0)[0], 0);  // A above B
    EXPECT_EQ(pixel(*r1, 0, 1)[0], 1);
    EXPECT_EQ(pixel(*r3, 0, 0)[0], 1);  // B above A
    EXPECT_EQ(pixel(*r2, 0, 0)[0], 1);
    EXPECT_EQ(src->rotatedBy(4), nullptr);
    EXPECT_EQ(src->rotatedBy(-1), nullptr);
    // A 3 x 2 image turned once: the top row becomes the right-hand column, read downwards.
    auto big = coordinates(3, 2);
    std::unique_ptr<Image_RGB> t(big->rotatedBy(1));
    // Clockwise, source (x, y) lands at (height - 1 - y, x), so (2, 0) goes to (1, 2) and (0, 1)
    // to (0, 0).
    EXPECT_EQ(pixel(*t, 1, 2)[0], 2);
    EXPECT_EQ(pixel(*t, 1, 2)[1], 0);
    EXPECT_EQ(pixel(*t, 0, 0)[1], 1);
}

TEST(Image_RGB, Decimation)
{
    auto src = coordinates(10, 4);
    std::unique_ptr<Image_RGB> d(src->decimatedBy(3));
    ASSERT_TRUE(d);
    // Sizes round up: 10 / 3 gives 4 columns, taken from 0, 3, 6 and 9, and 4 / 3 gives 2 rows,
    // taken from 0 and 3.
    EXPECT_EQ(d->width(), 4);
    EXPECT_EQ(d->height(), 2);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(pixel(*d, x, 0)[0], 3 * x);
        EXPECT_EQ(pixel(*d, x, 1)[1], 3);
    }
    EXPECT_EQ(src->decimatedBy(0), nullptr);
    EXPECT_EQ(src->decimatedBy(5), nullptr);  // more than the height

    Image_RGB wide;
    ASSERT_EQ(wide.create(640, 480, 0), kOK);
    std::memset(wide.data(), 200, 640 * 480 * 3);
    // The larger ratio, 640 / 160 = 4, sets the scale, so the picture becomes 160 x 120. The 40
    // spare rows are split evenly, which puts it in rows 20 to 139 with black around it.
    std::unique_ptr<Image_RGB> fit(wide.decimatedWith(160, 160));
    ASSERT_TRUE(fit);
    for (int y : {0, 19, 140, 159})
        EXPECT_EQ(pixel(*fit, 80, y)[0], 0) << y;
    for (int y : {20, 139})
        EXPECT_EQ(pixel(*fit, 80, y)[0], 200) << y;
    // A tall source is centred horizontally.
    auto tall = coordinates(10, 40);
    // Scale 40 / 20 = 2 gives a 5 x 20 picture, and (20 - 5) / 2 truncates to an offset of 7.
    std::unique_ptr<Image_RGB> narrow(tall->decimatedWith(20, 20));
    EXPECT_EQ(pixel(*narrow, 7, 10)[2], 7);  // column xOff = 7 .. 11 holds the picture
    EXPECT_EQ(pixel(*narrow, 6, 10)[2], 0);
    EXPECT_EQ(pixel(*narrow, 12, 10)[2], 0);
    EXPECT_EQ(pixel(*narrow, 9, 10)[0], 4);  // source column trunc((9 - 7) x 2)
}

TEST(Image_YCC, CreateAndCoefficients)
{
    Image_YCC ycc(2, 2);
    // Width 7 is not a multiple of the horizontal sampling factor 2.
    EXPECT_EQ(ycc.create(7, 8), kBadArgument);
    ASSERT_EQ(ycc.create(8, 8), kOK);
    EXPECT_EQ(ycc.chromaWidth(), 4);
    // The planes lie back to back: 8 x 8 luma samples, then 4 x 4 for each chroma plane.
    EXPECT_EQ(ycc.cb() - ycc.y(), 64);
    EXPECT_EQ(ycc.cr() - ycc.cb(), 16);
    EXPECT_EQ(ycc.positioning(), 2);
    EXPECT_TRUE(ycc.coefficients()[0] == (Image_Rational{299, 1000}));

    Image_YCC bad(3, 1);
    // Refused for the factor 3 itself, since 6 is divisible by it.
    EXPECT_EQ(bad.create(6, 6), kUnsupported);
    Image_YCC zero(0, 0);
    EXPECT_EQ(zero.h(), 1);
    EXPECT_EQ(zero.v(), 1);

    const Image_Rational coefficients[3] = {{2126, 10000}, {7152, 0}, {722, 10000}};
    // Coefficients are stored one at a time until the zero denominator is met. The first is
    // already replaced and the second keeps its old value, so after a failure the set is mixed.
    EXPECT_EQ(ycc.setCoefficients(coefficients), kZeroDenominator);
    EXPECT_EQ(ycc.coefficients()[0].numerator, 2126u);
    EXPECT_EQ(ycc.coefficients()[1].numerator, 587u);
}

TEST(Image_YCC, CopyFromYCCPadsWithGrey)
{
    Image_YCC src(2, 2), dst(2, 2);
    ASSERT_EQ(src.create(4, 4), kOK);
    ASSERT_EQ(dst.create(6, 6), kOK);
    for (int i = 0; i < 16; ++i)
        src.y()[i] = std::uint8_t(i);
    for (int i = 0; i < 4; ++i) {
        src.cb()[i] = std::uint8_t(50 + i);
        src.cr()[i] = std::uint8_t(60 + i);
    }
    ASSERT_EQ(dst.copyFromYCC(&src, 2), kOK);  // rows 2 and 3 of the source
    // Source rows 2 and 3 hold 8 to 15. They fill four of six columns, and the remaining luma
    // becomes 165. Chroma starts at row 2 / 2 = 1, hence 52 and 53, with 128 elsewhere.
    const std::uint8_t lumaExpected[36] = {8, 9, 10, 11, 165, 165, 12, 13, 14, 15, 165, 165};
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(dst.y()[i], i < 12 ? lumaExpected[i] : 165) << i;
    const std::uint8_t cbExpected[9] = {52, 53, 128, 128, 128, 128, 128, 128, 128};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(dst.cb()[i], cbExpected[i]) << i;
        EXPECT_EQ(dst.cr()[i], cbExpected[i] == 128 ? 128 : cbExpected[i] + 10) << i;
    }
    // A source wider than the image is left alone.
    Image_YCC narrow(2, 2);
    ASSERT_EQ(narrow.create(2, 2), kOK);
    narrow.y()[0] = 1;
    // The call still reports kOK, so the result code does not tell whether anything was copied.
    EXPECT_EQ(narrow.copyFromYCC(&src, 0), kOK);
    EXPECT_EQ(narrow.y()[0], 1);
}

TEST(Image_YCC, LayoutCopies)
{
    Image_YCC s422(2, 1);
    ASSERT_EQ(s422.create(4, 3), kOK);
    for (int i = 0; i < 12; ++i)
        s422.y()[i] = std::uint8_t(i);
    const std::uint8_t chroma[6] = {10, 20, 31, 40, 99, 77};  // 3 rows of 2
    std::memcpy(s422.cb(), chroma, 6);
    std::memcpy(s422.cr(), chroma, 6);
    std::unique_ptr<Image_YCC> c420(s422.copy(2, 2));
    ASSERT_TRUE(c420);
    EXPECT_EQ(c420->h(), 2);
    EXPECT_EQ(c420->v(), 2);
    // Height 3 is rounded up to 4, since two-row chroma sampling needs an even height.
    EXPECT_EQ(c420->height(), 4);
    EXPECT_EQ(c420->positioning(), 1);
    EXPECT_EQ(c420->y()[11], 11);
    // The sum 10 + 31 is odd on purpose: the average 20.5 must truncate to 20.
    const std::uint8_t expected420[4] = {20, 30, 99, 77};  // (10+31)/2, (20+40)/2, then the odd row unchanged
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c420->cb()[i], expected420[i]) << i;
        EXPECT_EQ(c420->cr()[i], expected420[i]) << i;
    }

    Image_YCC s420(2, 2);
    ASSERT_EQ(s420.create(6, 2), kOK);
    const std::uint8_t row[3] = {100, 104, 0};
    std::memcpy(s420.cb(), row, 3);
    std::memcpy(s420.cr(), row, 3);
    std::unique_ptr<Image_YCC> c422(s420.copy(2, 1));
    ASSERT_TRUE(c422);
    EXPECT_EQ(c422->v(), 1);
    EXPECT_EQ(c422->positioning(), 2);
    // Each sample is blended with its left neighbour at 3 to 1, and the first has none, so it
    // stays as it is. The single source row serves both output rows.
    const std::uint8_t expected422[3] = {100, 103, 26};  // s0, (3*104+100)/4, (0+104)/4
    for (int r = 0; r < 2; ++r)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(c422->cb()[r * 3 + j], expected422[j]) << r << "," << j;
}
