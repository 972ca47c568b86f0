#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "CodecForms.h"
#include "ColorConverterPixels.h"
#include "imaging/CodecPaths.h"
#include "imaging/Exif_MakeTable.h"
#include "imaging/Image_ColorConverter.h"
#include "imaging/ImagingResult.h"

using namespace imaging;

namespace {

struct Pixel {
    int a, b, c;
    bool operator==(const Pixel&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Pixel& p) { return os << p.a << "," << p.b << "," << p.c; }

// One YCbCr pixel through a 4:4:4 strip into a 1 x 1 type-0 raster.
Pixel toRGB(Image_ColorConverter* converter, int y, int cb, int cr)
{
    std::unique_ptr<Image_ColorConverter> c(converter);
    Image_YCC strip(1, 1);
    EXPECT_EQ(strip.create(1, 1), kOK);
    strip.y()[0] = std::uint8_t(y);
    strip.cb()[0] = std::uint8_t(cb);
    strip.cr()[0] = std::uint8_t(cr);
    Image_RGB raster;
    EXPECT_EQ(raster.create(1, 1, 0), kOK);
    EXPECT_EQ(c->initialize(&raster, 0, 0, 1, 1), kOK);
    EXPECT_EQ(c->copy(&strip, 0, 0), kOK);
    return {raster.data()[0], raster.data()[1], raster.data()[2]};
}

Pixel toYCC(Image_ColorConverter* converter, int r, int g, int b)
{
    std::unique_ptr<Image_ColorConverter> c(converter);
    Image_RGB raster;
    EXPECT_EQ(raster.create(1, 1, 0), kOK);
    raster.data()[0] = std::uint8_t(r);
    raster.data()[1] = std::uint8_t(g);
    raster.data()[2] = std::uint8_t(b);
    Image_YCC strip(1, 1);
    EXPECT_EQ(strip.create(1, 1), kOK);
    EXPECT_EQ(c->initialize(&raster, 0, 0, 1, 1), kOK);
    EXPECT_EQ(c->copy(&strip, 0, 0), kOK);
    return {strip.y()[0], strip.cb()[0], strip.cr()[0]};
}

// The tests that need the tables build them and reset the pointers afterwards, so that the other tests see
// the computed variants.
struct Tables {
    Tables() { Exif_MakeTable().makeTables(); }
    ~Tables() { TR_RGB_TABLE = TB_RGB_TABLE = TG_RGB_TABLE = TRGB_YCC_TABLE = nullptr, TRB_RGB_TABLE = nullptr; }
};

const Image_Rational* bt601() { return kImageBT601Coefficients; }

}  // namespace

TEST(ColourTables, SpotValues)
{
    Tables tables;
    EXPECT_EQ(TR_RGB_TABLE[128 * 256 + 128], 128);
    EXPECT_EQ(TR_RGB_TABLE[0 * 256 + 255], 178);
    EXPECT_EQ(TB_RGB_TABLE[255 * 256 + 0], 28);
    EXPECT_EQ(TRB_RGB_TABLE[0], 0);
    EXPECT_EQ(TRB_RGB_TABLE[128 * 256 + 128], 135);
    EXPECT_EQ(TRB_RGB_TABLE[65535], 269);
    EXPECT_EQ(TG_RGB_TABLE[0], 135);
    EXPECT_EQ(TG_RGB_TABLE[269 * 256 + 255], 121);
    const auto* luma = reinterpret_cast<const std::uint16_t*>(TRGB_YCC_TABLE);
    EXPECT_EQ(luma[255], 19519);
    EXPECT_EQ(luma[256 + 255], 38319);
    EXPECT_EQ(luma[512 + 255], 7442);
    EXPECT_EQ(luma[1], 77);
    EXPECT_EQ(luma[256 + 1], 150);
    EXPECT_EQ(luma[512 + 1], 29);
    for (int part : {Exif_MakeTable::kCBOffset, Exif_MakeTable::kCROffset}) {
        EXPECT_EQ(TRGB_YCC_TABLE[part], 0);
        EXPECT_EQ(TRGB_YCC_TABLE[part + 255], 128);
        EXPECT_EQ(TRGB_YCC_TABLE[part + 510], 255);
    }
}

TEST(ColourConverterFactory, TableVariantOnlyForBT601OnceBuilt)
{
    const Image_Rational scaled[3] = {{2990, 10000}, {5870, 10000}, {1140, 10000}};
    const Image_Rational bt709[3] = {{2126, 10000}, {7152, 10000}, {722, 10000}};
    auto kind = [](Image_ColorConverter* c) {
        std::unique_ptr<Image_ColorConverter> owned(c);
        return dynamic_cast<Image_TableYCC2DIB*>(c) || dynamic_cast<Image_TableRGB2YCC*>(c) ? 't' : 'c';
    };
    EXPECT_EQ(kind(Image_ColorConverter::ycc2dib(bt601())), 'c');
    EXPECT_EQ(kind(Image_ColorConverter::rgb2ycc(bt601())), 'c');
    Tables tables;
    EXPECT_EQ(kind(Image_ColorConverter::ycc2dib(bt601())), 't');
    EXPECT_EQ(kind(Image_ColorConverter::ycc2dib(scaled)), 't');
    EXPECT_EQ(kind(Image_ColorConverter::rgb2ycc(scaled)), 't');
    EXPECT_EQ(kind(Image_ColorConverter::ycc2dib(bt709)), 'c');
    EXPECT_EQ(kind(Image_ColorConverter::rgb2ycc(bt709)), 'c');
    EXPECT_EQ(kind(Image_ColorConverter::ycc2dib(nullptr)), 'c');
}

TEST(ColourConverter, PixelArithmetic)
{
    const struct {
        Pixel in, out;
    } calcToRGB[] = {
        {{128, 128, 128}, {128, 128, 128}},
        {{16, 128, 128}, {16, 16, 16}},
        {{235, 128, 128}, {235, 235, 235}},
        {{0, 128, 255}, {178, 0, 0}},
        {{255, 0, 0}, {76, 255, 28}},
        {{76, 85, 255}, {254, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}},
        {{255, 255, 255}, {255, 255, 255}},
    };
    for (const auto& c : calcToRGB)
        EXPECT_EQ(toRGB(Image_ColorConverter::ycc2rgb(bt601()), c.in.a, c.in.b, c.in.c), c.out) << c.in;
    const struct {
        Pixel in, out;
    } calcToYCC[] = {
        {{255, 0, 0}, {76, 85, 255}},     {{0, 255, 0}, {150, 44, 22}},       {{0, 0, 255}, {29, 255, 108}},
        {{200, 100, 50}, {124, 86, 182}}, {{255, 255, 255}, {255, 128, 128}}, {{0, 0, 0}, {0, 128, 128}},
    };
    for (const auto& c : calcToYCC)
        EXPECT_EQ(toYCC(Image_ColorConverter::rgb2ycc(bt601()), c.in.a, c.in.b, c.in.c), c.out) << c.in;

    Tables tables;
    EXPECT_EQ(toRGB(Image_ColorConverter::ycc2rgb(bt601()), 0, 0, 0), (Pixel{0, 135, 0}));
    EXPECT_EQ(toRGB(Image_ColorConverter::ycc2rgb(bt601()), 255, 255, 255), (Pixel{255, 121, 255}));
    EXPECT_EQ(toYCC(Image_ColorConverter::rgb2ycc(bt601()), 255, 0, 0), (Pixel{76, 85, 255}));
    EXPECT_EQ(toYCC(Image_ColorConverter::rgb2ycc(bt601()), 0, 255, 0), (Pixel{149, 44, 22}));
    EXPECT_EQ(toYCC(Image_ColorConverter::rgb2ycc(bt601()), 0, 0, 255), (Pixel{29, 255, 107}));
}

TEST(ColourConverter, BindingAndStripChecks)
{
    Image_RGB raster;
    ASSERT_EQ(raster.create(100, 50, 0), kOK);
    std::unique_ptr<Image_ColorConverter> c(Image_ColorConverter::ycc2rgb(bt601()));
    Image_YCC strip(2, 2);
    ASSERT_EQ(strip.create(100, 16), kOK);
    EXPECT_EQ(c->copy(&strip, 0, 0), kWrongState);
    EXPECT_EQ(c->initialize(&raster, 10, 0, 91, 50), kBadArgument);
    ASSERT_EQ(c->initialize(&raster, 10, 0, 90, 50), kOK);
    EXPECT_EQ(c->copy(&strip, 1, 0), kBadArgument);
    EXPECT_EQ(c->copy(&strip, 0, 1), kBadArgument);
    EXPECT_EQ(c->copy(nullptr, 0, 0), kBadArgument);

    // Rows remaining 20 with strips of 16 rows: 16, then 4.
    Image_RGB tall;
    ASSERT_EQ(tall.create(100, 20, 0), kOK);
    std::unique_ptr<Image_ColorConverter> d(Image_ColorConverter::ycc2rgb(bt601()));
    ASSERT_EQ(d->initialize(&tall, 0, 0, 100, 20), kOK);
    std::memset(strip.y(), 50, 100 * 16 + 2 * 50 * 8);
    strip.setPositioning(1);  // centred: nothing is held back between strips
    ASSERT_EQ(d->copy(&strip, 0, 0), kOK);
    EXPECT_EQ(d->currentRow(), 16);
    ASSERT_EQ(d->copy(&strip, 0, 0), kOK);
    EXPECT_EQ(d->currentRow(), 20);
    EXPECT_EQ(d->rowsRemaining(), 0);
}

TEST(ColourConverter, RasterLayouts)
{
    // Two 4:4:4 pixels: (76, 85, 255) is red (254, 0, 0), (29, 255, 107) blue.
    Image_YCC strip(1, 1);
    ASSERT_EQ(strip.create(2, 1), kOK);
    const std::uint8_t y[2] = {76, 29}, cb[2] = {85, 255}, cr[2] = {255, 107};
    std::memcpy(strip.y(), y, 2);
    std::memcpy(strip.cb(), cb, 2);
    std::memcpy(strip.cr(), cr, 2);
    std::unique_ptr<Image_RGB> dib(strip.asDIB()), pix(strip.asPix()), rgb(strip.asRGB());
    ASSERT_TRUE(dib && pix && rgb);
    const std::uint8_t* d = dib->data();
    EXPECT_EQ((Pixel{d[0], d[1], d[2]}), (Pixel{0, 0, 254}));
    EXPECT_EQ(d[6], 0);  // padding
    const std::uint8_t* p = pix->data();
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ((Pixel{p[1], p[2], p[3]}), (Pixel{254, 0, 0}));
    EXPECT_EQ(p[4], 0);
    EXPECT_EQ(rgb->data()[2], 0);
    EXPECT_EQ(rgb->data()[5], std::uint8_t(p[7]));

    // A 4-row image into a DIB: image row 0 lands in the last memory row.
    Image_YCC four(1, 1);
    ASSERT_EQ(four.create(1, 4), kOK);
    const std::uint8_t rows[4] = {10, 20, 30, 40};
    std::memcpy(four.y(), rows, 4);
    std::memset(four.cb(), 128, 8);
    std::unique_ptr<Image_RGB> flipped(four.asDIB());
    ASSERT_TRUE(flipped);
    EXPECT_EQ(flipped->row(3)[0], 10);
    EXPECT_EQ(flipped->row(0)[0], 40);
}

namespace {

// Cb of every pixel of a YCbCr-to-RGB conversion is visible as B - Y only through the arithmetic, so the
// chroma tests use a grey luma and read the blue channel, which grows with Cb.
std::vector<int> blueOfRow(const Image_RGB& raster, int row)
{
    std::vector<int> out;
    for (int x = 0; x < raster.width(); ++x)
        out.push_back(raster.row(row)[3 * x + 2]);
    return out;
}

int blueFor(int cb) { return toRGB(Image_ColorConverter::ycc2rgb(bt601()), 128, cb, 128).c; }

}  // namespace

TEST(ColourConverter, CositedChromaInterpolation)
{
    // 4:2:2 co-sited, width 4, samples 100 and 103.
    Image_YCC strip(2, 1);
    ASSERT_EQ(strip.create(4, 1), kOK);
    std::memset(strip.y(), 128, 4);
    strip.cb()[0] = 100;
    strip.cb()[1] = 103;
    std::memset(strip.cr(), 128, 2);
    std::unique_ptr<Image_RGB> rgb(strip.asRGB());
    EXPECT_EQ(blueOfRow(*rgb, 0), (std::vector<int>{blueFor(100), blueFor(102), blueFor(103), blueFor(103)}));
    strip.cb()[1] = 101;
    rgb.reset(strip.asRGB());
    EXPECT_EQ(blueOfRow(*rgb, 0)[1], blueFor(100));

    // 4:2:0 co-sited, 4 rows: chroma rows 0 and 1 are 100 and 110.
    Image_YCC square(2, 2);
    ASSERT_EQ(square.create(2, 4), kOK);
    std::memset(square.y(), 128, 8);
    square.cb()[0] = 100;
    square.cb()[1] = 110;
    std::memset(square.cr(), 128, 2);
    const std::vector<int> expected = {blueFor(100), blueFor(105), blueFor(110), blueFor(110)};
    for (short positioning : {2, 0}) {  // any positioning but 1 is co-sited
        square.setPositioning(positioning);
        rgb.reset(square.asRGB());
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(blueOfRow(*rgb, row)[0], expected[std::size_t(row)]) << positioning << "," << row;
    }

    // The same image in two strips of 2 rows: row 1 is held back and finished by the second strip.
    Image_RGB split;
    ASSERT_EQ(split.create(2, 4, 0), kOK);
    std::unique_ptr<Image_ColorConverter> c(Image_ColorConverter::ycc2rgb(bt601()));
    ASSERT_EQ(c->initialize(&split, 0, 0, 2, 4), kOK);
    Image_YCC top(2, 2), bottom(2, 2);
    ASSERT_EQ(top.create(2, 2), kOK);
    ASSERT_EQ(bottom.create(2, 2), kOK);
    std::memset(top.y(), 128, 4);
    std::memset(bottom.y(), 128, 4);
    top.cb()[0] = 100;
    bottom.cb()[0] = 110;
    top.cr()[0] = bottom.cr()[0] = 128;
    ASSERT_EQ(c->copy(&top, 0, 0), kOK);
    EXPECT_EQ(c->currentRow(), 1);
    ASSERT_EQ(c->copy(&bottom, 0, 0), kOK);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(blueOfRow(split, row)[0], expected[std::size_t(row)]) << row;

    // Centred 4:2:0 of width 5: pixel 4 of both rows uses chroma sample 2.
    Image_YCC centred(2, 2);
    ASSERT_EQ(centred.create(6, 2), kOK);
    centred.setPositioning(1);
    std::memset(centred.y(), 128, 12);
    const std::uint8_t samples[3] = {90, 100, 140};
    std::memcpy(centred.cb(), samples, 3);
    std::memset(centred.cr(), 128, 3);
    Image_RGB five;
    ASSERT_EQ(five.create(5, 2, 0), kOK);
    std::unique_ptr<Image_ColorConverter> e(Image_ColorConverter::ycc2rgb(bt601()));
    ASSERT_EQ(e->initialize(&five, 0, 0, 5, 2), kOK);
    ASSERT_EQ(e->copy(&centred, 0, 0), kOK);
    EXPECT_EQ(blueOfRow(five, 0)[4], blueFor(140));
    EXPECT_EQ(blueOfRow(five, 1)[4], blueFor(140));
    EXPECT_EQ(blueOfRow(five, 1)[3], blueFor(100));
}

namespace {

// A type-0 raster of grey pixels whose blue channel is given per pixel, row-major.
std::unique_ptr<Image_RGB> greyWithBlue(int w, int h, const std::vector<int>& blue)
{
    auto raster = std::make_unique<Image_RGB>();
    EXPECT_EQ(raster->create(w, h, 0), kOK);
    for (int i = 0; i < w * h; ++i) {
        raster->data()[3 * i] = raster->data()[3 * i + 1] = 100;
        raster->data()[3 * i + 2] = std::uint8_t(blue[std::size_t(i)]);
    }
    return raster;
}

}  // namespace

TEST(ColourConverter, RGBToYCCFiltersAndPadding)
{
    Tables tables;  // table terms are the pixels' own Cb values, which keeps the filter arithmetic visible
    auto cbOf = [](int blue) { return toYCC(Image_ColorConverter::rgb2ycc(bt601()), 100, 100, blue).b; };

    // Co-sited 4:2:2, width 5: sample 0 from pixel 0 alone, sample 1 from pixels 1..3 [1 2 1], sample 2 from
    // pixel 4 alone, and luma column 5 repeats column 4.
    const std::vector<int> blues = {40, 80, 120, 160, 200};
    auto raster = greyWithBlue(5, 1, blues);
    Image_YCC strip(2, 1);
    ASSERT_EQ(strip.create(6, 1), kOK);
    std::unique_ptr<Image_ColorConverter> c(Image_ColorConverter::rgb2ycc(bt601()));
    ASSERT_EQ(c->initialize(raster.get(), 0, 0, 5, 1), kOK);
    ASSERT_EQ(c->copy(&strip, 0, 0), kOK);
    EXPECT_EQ(strip.cb()[0], cbOf(40));
    const int s = cbOf(80) + 2 * cbOf(120) + cbOf(160);
    EXPECT_EQ(strip.cb()[1], (s + 1 + ((s >> 2) & 1)) >> 2);
    EXPECT_EQ(strip.cb()[2], cbOf(200));
    EXPECT_EQ(strip.y()[5], strip.y()[4]);

    // Centred 4:2:2 box of two pixels, rounded half to even.
    Image_YCC centred(2, 1);
    ASSERT_EQ(centred.create(6, 1), kOK);
    centred.setPositioning(1);
    std::unique_ptr<Image_ColorConverter> d(Image_ColorConverter::rgb2ycc(bt601()));
    ASSERT_EQ(d->initialize(raster.get(), 0, 0, 5, 1), kOK);
    ASSERT_EQ(d->copy(&centred, 0, 0), kOK);
    const int pair = cbOf(40) + cbOf(80);
    EXPECT_EQ(centred.cb()[0], (pair + ((pair >> 1) & 1)) >> 1);
    EXPECT_EQ(centred.cb()[2], cbOf(200));

    // Centred 4:2:0, width 3: the lower row's padded luma column repeats the upper row's last luma.
    auto block = greyWithBlue(3, 2, {10, 20, 30, 200, 210, 220});
    Image_YCC square(2, 2);
    ASSERT_EQ(square.create(4, 2), kOK);
    square.setPositioning(1);
    std::unique_ptr<Image_ColorConverter> e(Image_ColorConverter::rgb2ycc(bt601()));
    ASSERT_EQ(e->initialize(block.get(), 0, 0, 3, 2), kOK);
    ASSERT_EQ(e->copy(&square, 0, 0), kOK);
    EXPECT_EQ(square.y()[4 + 3], square.y()[2]);
    EXPECT_NE(square.y()[4 + 2], square.y()[2]);

    // Co-sited 4:2:0, 3 rows in one strip: chroma row 0 from row 0 alone, row 2 by itself, luma row 3 a copy
    // of luma row 2.
    auto three = greyWithBlue(2, 3, {40, 40, 90, 90, 140, 140});
    Image_YCC cosited(2, 2);
    ASSERT_EQ(cosited.create(2, 4), kOK);
    std::memset(cosited.y(), 0, 8);
    std::unique_ptr<Image_ColorConverter> f(Image_ColorConverter::rgb2ycc(bt601()));
    ASSERT_EQ(f->initialize(three.get(), 0, 0, 2, 3), kOK);
    ASSERT_EQ(f->copy(&cosited, 0, 0), kOK);
    EXPECT_EQ(cosited.cb()[0], cbOf(40));
    EXPECT_EQ(cosited.cb()[1], cbOf(140));
    EXPECT_EQ(cosited.y()[6], cosited.y()[4]);
    EXPECT_EQ(cosited.y()[7], cosited.y()[5]);
}

TEST(ColourConverter, WholeImageConversionsAndPadding)
{
    Image_RGB five;
    ASSERT_EQ(five.create(5, 5, 0), kOK);
    std::memset(five.data(), 77, 75);
    EXPECT_EQ(five.asYCCDIB(2, 2), nullptr);
    std::unique_ptr<Image_YCC> ycc(five.asYCC(2, 2));
    ASSERT_TRUE(ycc);
    EXPECT_EQ(ycc->width(), 6);
    EXPECT_EQ(ycc->height(), 6);
    EXPECT_EQ(ycc->positioning(), 1);

    // A 10 x 4 raster into a 16 x 8 image, centred: columns 2 to 11, rows 2 to 5.
    Image_RGB small;
    ASSERT_EQ(small.create(10, 4, 0), kOK);
    std::memset(small.data(), 255, 120);
    Image_YCC image(2, 2);
    ASSERT_EQ(image.create(16, 8), kOK);
    std::memset(image.y(), 0, 16 * 8);
    ASSERT_EQ(image.copyFromRGB(&small), kOK);
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 16; ++col)
            EXPECT_EQ(image.y()[row * 16 + col], row >= 2 && row <= 5 && col >= 2 && col <= 11 ? 255 : 0)
                << row << "," << col;
    EXPECT_EQ(image.copyFromRGB(nullptr), kBadArgument);

    // A 20-row raster into encoder strips of 16 rows: the second padImage fills strip rows 4 to 15 whole.
    Image_RGB tall;
    ASSERT_EQ(tall.create(14, 20, 0), kOK);
    for (int i = 0; i < 14 * 20; ++i) {  // pure blue: luma 29, Cb 255
        tall.data()[3 * i] = tall.data()[3 * i + 1] = 0;
        tall.data()[3 * i + 2] = 255;
    }
    Image_YCC strip(2, 2);
    ASSERT_EQ(strip.create(16, 16), kOK);
    std::unique_ptr<Image_ColorConverter> c(Image_ColorConverter::rgb2ycc(bt601()));
    ASSERT_EQ(c->initialize(&tall, 0, 0, 14, 20), kOK);
    ASSERT_EQ(c->copy(&strip, 0, 0), kOK);
    ASSERT_EQ(c->padImage(&strip), kOK);
    EXPECT_EQ(strip.y()[14], 165);
    EXPECT_EQ(strip.y()[13], 29);
    EXPECT_EQ(strip.cb()[7], 128);
    std::memset(strip.y(), 1, 16 * 16 + 2 * 64);
    ASSERT_EQ(c->copy(&strip, 0, 0), kOK);
    ASSERT_EQ(c->padImage(&strip), kOK);
    for (int row = 0; row < 16; ++row) {
        EXPECT_EQ(strip.y()[row * 16], row >= 4 ? 165 : 29) << row;
        EXPECT_EQ(strip.y()[row * 16 + 15], 165) << row;
    }
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(strip.cb()[k * 8], k >= 2 ? 128 : 255) << k;
        EXPECT_EQ(strip.cb()[k * 8 + 7], 128) << k;
    }
}

TEST(ColourConverter, EverySampleOfTheImageIsWritten)
{
    // A 7 x 9 raster: asYCC rounds the width up to even and the height up to V. The added luma column of H = 1
    // (with its chroma column) and the added luma row of V = 2 repeat the last converted ones; with H = 2 the
    // converter pads the column itself (in a pair of rows with the upper row's last luma).
    Image_RGB raster;
    ASSERT_EQ(raster.create(7, 9, Image_RGB::kRGB), kOK);
    for (int i = 0; i < 7 * 9 * 3; ++i)
        raster.data()[i] = std::uint8_t(40 + (i * 29) % 170);
    const struct {
        short h, v;
    } layouts[] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}};
    for (const auto& l : layouts) {
        std::unique_ptr<Image_YCC> ycc(raster.asYCC(l.h, l.v));
        ASSERT_TRUE(ycc);
        ASSERT_EQ(ycc->width(), 8);
        ASSERT_EQ(ycc->height(), l.v == 2 ? 10 : 9);
        const std::uint8_t* y = ycc->y();
        for (int r = 0; r < ycc->height(); ++r)
            EXPECT_EQ(y[r * 8 + 7], y[(l.h == 2 && l.v == 2 ? r & ~1 : r) * 8 + 6]) << l.h << l.v << " row " << r;
        if (l.v == 2) {
            EXPECT_EQ(std::memcmp(y + 9 * 8, y + 8 * 8, 8), 0) << l.h;
        }
        for (const std::uint8_t* plane : {ycc->cb(), ycc->cr()}) {
            for (int r = 0; l.h == 1 && r < ycc->chromaHeight(); ++r)
                EXPECT_EQ(plane[r * 8 + 7], plane[r * 8 + 6]) << l.v << " chroma row " << r;
        }
    }

    // An encoder strip of 16 rows whose last pair is unfinished (a raster of 3 rows): with centred chroma, as
    // with co-sited, luma row 3 is a copy of row 2 and not what the strip held before.
    for (short positioning : {1, 2}) {
        Image_RGB three;
        ASSERT_EQ(three.create(16, 3, Image_RGB::kRGB), kOK);
        for (int i = 0; i < 16 * 3 * 3; ++i)
            three.data()[i] = std::uint8_t(30 + i);
        Image_YCC strip(2, 2);
        ASSERT_EQ(strip.create(16, 16), kOK);
        strip.setPositioning(positioning);
        std::memset(strip.y(), 0x11, 16 * 16 + 2 * 64);
        std::unique_ptr<Image_ColorConverter> c(Image_ColorConverter::rgb2ycc(bt601()));
        ASSERT_EQ(c->initialize(&three, 0, 0, 16, 3), kOK);
        ASSERT_EQ(c->copy(&strip, 0, 0), kOK);
        ASSERT_EQ(c->padImage(&strip), kOK);
        EXPECT_EQ(std::memcmp(strip.y() + 3 * 16, strip.y() + 2 * 16, 16), 0) << positioning;
        EXPECT_EQ(strip.y()[4 * 16], 165);
    }
}

TEST(ColourConverter, ComputedVariantMatchesTheFormulaForEveryPixel)
{
    // Every (Y, Cb, Cr) once, through the fast 32-bit row arithmetic, against the formula in 64-bit integers
    // with a plain division; for the BT.601 and the BT.709 weights.
    const Image_Rational bt709[3] = {{2126, 10000}, {7152, 10000}, {722, 10000}};
    for (const Image_Rational* coefficients : {bt601(), static_cast<const Image_Rational*>(bt709)}) {
        Image_YCC all(1, 1);
        ASSERT_EQ(all.create(4096, 4096), kOK);
        ASSERT_EQ(all.setCoefficients(coefficients), kOK);
        for (int i = 0; i < 1 << 24; ++i) {
            all.y()[i] = std::uint8_t(i >> 16);
            all.cb()[i] = std::uint8_t(i >> 8);
            all.cr()[i] = std::uint8_t(i);
        }
        std::unique_ptr<Image_RGB> rgb(all.asRGB());
        ASSERT_TRUE(rgb);
        const std::int64_t kr = coefficients[0].fixed(), kg = coefficients[1].fixed(), kb = coefficients[2].fixed();
        auto toByte = [](std::int64_t v) {
            return v < 0 ? 0 : v >= 255 * 65536 ? 255 : int((v + 0x7FFF + ((v >> 16) & 1)) >> 16);
        };
        int mismatches = 0;
        for (int i = 0; i < 1 << 24 && mismatches < 5; ++i) {
            const std::int64_t y = i >> 16, cb = (i >> 8) & 255, cr = i & 255;
            const int r = toByte(y * 65536 + (131072 - 2 * kr) * (cr - 128));
            const int b = toByte(y * 65536 + (131072 - 2 * kb) * (cb - 128));
            const int g = int(std::clamp<std::int64_t>(((kg >> 1) + y * 65536 - (kr * r + kb * b)) / kg, 0, 255));
            const std::uint8_t* p = rgb->data() + std::size_t(i) * 3;
            if (p[0] != r || p[1] != g || p[2] != b) {
                ++mismatches;
                ADD_FAILURE() << "Y " << y << " Cb " << cb << " Cr " << cr << ": " << int(p[0]) << "," << int(p[1])
                              << "," << int(p[2]) << " instead of " << r << "," << g << "," << b;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The vectorised RGB-to-YCbCr rows against the pixel-by-pixel routines.

TEST(VectorColourConverter, ComputedTermsOfEveryColour)
{
    if (!vectorCodec())
        GTEST_SKIP() << "no AVX2";
    // Every (R, G, B) once against CalcToYCC::pixel, for BT.601, BT.709 and weights at the bounds of the
    // vectorised arithmetic (LumaRed just below 1/2, LumaGreen just below 1, a sum of 1 + 1/256).
    const Image_Rational sets[][3] = {{{299, 1000}, {587, 1000}, {114, 1000}},
                                      {{2126, 10000}, {7152, 10000}, {722, 10000}},
                                      {{32767, 65536}, {32769, 65536}, {0, 1}},
                                      {{1, 65536}, {65534, 65536}, {1, 65536}},
                                      {{3, 10}, {7, 10}, {1, 256}}};
    std::vector<std::uint8_t> rgb(3 << 24), y(1 << 24);
    std::vector<std::int16_t> cb(1 << 24), cr(1 << 24);
    for (int i = 0; i < 1 << 24; ++i) {
        rgb[3 * std::size_t(i)] = std::uint8_t(i >> 16);
        rgb[3 * std::size_t(i) + 1] = std::uint8_t(i >> 8);
        rgb[3 * std::size_t(i) + 2] = std::uint8_t(i);
    }
    for (const auto& set : sets) {
        Image_YCC holder(1, 1);
        ASSERT_EQ(holder.setCoefficients(set), kOK);
        std::int64_t k[4];
        imaging::colour::fixedCoefficients(&holder, k);
        ASSERT_TRUE(imaging::colour::computedTermsInRange(k));
        imaging::colour::computedTermsAVX2(k, rgb.data(), 1 << 24, y.data(), cb.data(), cr.data());
        int wrong = 0;
        for (int i = 0; i < 1 << 24; ++i) {
            int ey, ecb, ecr;
            imaging::colour::CalcToYCC::pixel(k, i >> 16, (i >> 8) & 255, i & 255, ey, ecb, ecr);
            if ((y[std::size_t(i)] != ey || cb[std::size_t(i)] != ecb || cr[std::size_t(i)] != ecr) && wrong++ < 5)
                ADD_FAILURE() << set[0].numerator << ": RGB " << (i >> 16) << "," << ((i >> 8) & 255) << ","
                              << (i & 255) << " gives " << int(y[std::size_t(i)]) << "," << cb[std::size_t(i)] << ","
                              << cr[std::size_t(i)] << " instead of " << ey << "," << ecb << "," << ecr;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(VectorColourConverter, EveryLineRoutineGivesThePlainSamples)
{
    // Each layout, sampling and positioning, an odd rectangle in a larger raster, strips of 8 rows (the
    // co-sited filters read the row above a strip): the same planes both ways.
    Image_RGB raster;
    ASSERT_EQ(raster.create(45, 31, Image_RGB::kRGB), kOK);
    unsigned state = 3;
    for (std::uint32_t i = 0; i < raster.rowBytes() * 31; ++i)
        raster.data()[i] = std::uint8_t((state = state * 1103515245u + 12345u) >> 24);
    using Factory = Image_ColorConverter* (*)(const Image_Rational*);
    const struct {
        Factory factory;
        int width;  // a pixel-map row of 45 x 3 bytes holds 11 pixels of 4 bytes
    } layouts[] = {
        {Image_ColorConverter::rgb2ycc, 37}, {Image_ColorConverter::dib2ycc, 37}, {Image_ColorConverter::pix2ycc, 11}};
    auto convert = [&](Factory factory, int width, short h, short v, short positioning) {
        Image_YCC strip(h, v);
        EXPECT_EQ(strip.create(38, 8), kOK);
        strip.setPositioning(positioning);
        std::unique_ptr<Image_ColorConverter> c(factory(bt601()));
        EXPECT_EQ(c->initialize(&raster, 2, 1, width, 29), kOK);
        std::vector<std::uint8_t> planes;
        const std::size_t bytes = 38 * 8 + 2 * std::size_t(strip.chromaWidth()) * strip.chromaHeight();
        while (c->rowsRemaining() > 0) {
            std::memset(strip.y(), 0, bytes);
            EXPECT_EQ(c->copy(&strip, 0, 0), kOK);
            planes.insert(planes.end(), strip.y(), strip.y() + bytes);
        }
        return planes;
    };
    for (const auto& l : layouts)
        for (int width : {l.width, l.width - 1})
            for (int kind = 0; kind < 8; ++kind) {
                const short h = short(1 + (kind & 1)), v = short(1 + (kind >> 1 & 1)),
                            positioning = short(1 + (kind >> 2));
                const auto vector = convert(l.factory, width, h, v, positioning);
                std::vector<std::uint8_t> plain;
                {
                    codec::PlainCodec plainForms;
                    plain = convert(l.factory, width, h, v, positioning);
                }
                EXPECT_TRUE(vector == plain)
                    << "width " << width << " " << h << "x" << v << " positioning " << positioning;
            }
}

TEST(VectorColourConverter, EveryYCCToRGBRoutineGivesThePlainPixels)
{
    // Each layout, sampling and positioning, odd and even widths, strips of 8 rows of noise (the co-sited rows
    // hold a row back for the next strip): the same raster both ways.
    using Factory = Image_ColorConverter* (*)(const Image_Rational*);
    const struct {
        Factory factory;
        int type;
    } layouts[] = {{Image_ColorConverter::ycc2rgb, Image_RGB::kRGB},
                   {Image_ColorConverter::ycc2dib, Image_RGB::kDIB},
                   {Image_ColorConverter::ycc2pix, Image_RGB::kPix}};
    auto convert = [](Factory factory, int type, int width, short h, short v, short positioning) {
        Image_RGB raster;
        EXPECT_EQ(raster.create(45, 29, type), kOK);
        std::memset(raster.data(), 0, std::size_t(raster.rowBytes()) * 29);
        std::unique_ptr<Image_ColorConverter> c(factory(bt601()));
        EXPECT_EQ(c->initialize(&raster, 3, 0, width, 29), kOK);
        unsigned state = 11;
        while (c->rowsRemaining() > 0) {
            Image_YCC strip(h, v);
            EXPECT_EQ(strip.create(48, 8), kOK);
            strip.setPositioning(positioning);
            for (int i = 0; i < 48 * 8 + 2 * strip.chromaWidth() * strip.chromaHeight(); ++i)
                strip.y()[i] = std::uint8_t((state = state * 1103515245u + 12345u) >> 24);
            EXPECT_EQ(c->copy(&strip, 0, 0), kOK);
        }
        return std::vector<std::uint8_t>(raster.data(), raster.data() + std::size_t(raster.rowBytes()) * 29);
    };
    for (const auto& l : layouts)
        for (int width : {42, 41})
            for (int kind = 0; kind < 8; ++kind) {
                const short h = short(1 + (kind & 1)), v = short(1 + (kind >> 1 & 1)),
                            positioning = short(1 + (kind >> 2));
                const auto vector = convert(l.factory, l.type, width, h, v, positioning);
                std::vector<std::uint8_t> plain;
                {
                    codec::PlainCodec plainForms;
                    plain = convert(l.factory, l.type, width, h, v, positioning);
                }
                EXPECT_TRUE(vector == plain) << "type " << l.type << " width " << width << " " << h << "x" << v
                                             << " positioning " << positioning;
            }
}
