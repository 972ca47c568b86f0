/*
 * Holds the two pixel buffers of the imaging code, an interleaved raster and a planar luma/chroma
 * image, together with the fraction type that carries the colour weights. A raster either owns its
 * pixels, through create, or borrows the caller's, through attach, and m_attached tells the
 * destructor which case applies. The planar image keeps its three planes in one block owned
 * through m_y, so the chroma pointers die with it. Methods that derive a new image return a heap
 * object the caller owns, or null on failure; create, attach and the copying methods return a code
 * whose zero means success.
 */
#include "imaging/Image_Buffers.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "imaging/ImagingResult.h"

using namespace imaging;

// The weights of red, green and blue in luma, in that order; they add up to 1000/1000, and a new
// Image_YCC starts with them.
const Image_Rational kImageBT601Coefficients[3] = {{299, 1000}, {587, 1000}, {114, 1000}};

// ---------------------------------------------------------------------------------------------------------------
// Image_Rational

Image_Rational Image_Rational::reduce() const
{
    // A zero in either part comes back unchanged, which also keeps the final division away from a
    // zero divisor.
    if (numerator == 0 || denominator == 0)
        return *this;
    // Euclid's algorithm: the same divisor as repeated subtraction, without its billions of steps for 2^32 - 1.
    std::uint32_t a = numerator, b = denominator;
    while (b) {
        const std::uint32_t t = a % b;
        a = b;
        b = t;
    }
    if (a < 2)
        return *this;
    return {numerator / a, denominator / a};
}

// Converts to 16.16 fixed point, rounded to nearest: 299/1000 gives 19595.264 + 0.5, truncated to
// 19595. The fraction must stay below 65536 for the result to fit 32 bits.
std::uint32_t Image_Rational::fixed() const
{
    if (denominator == 0)
        return 0;
    return std::uint32_t(double(numerator) * 65536.0 / double(denominator) + 0.5);
}

bool operator==(const Image_Rational& a, const Image_Rational& b)
{
    // Reducing first makes 1/2 equal 2/4; fractions with a zero part are compared as they stand.
    const Image_Rational ra = a.reduce(), rb = b.reduce();
    return ra.numerator == rb.numerator && ra.denominator == rb.denominator;
}

// ---------------------------------------------------------------------------------------------------------------
// Image_RGB

Image_RGB::Image_RGB() : m_width(0), m_height(0), m_data(nullptr), m_rowBytes(0), m_type(0), m_attached(0) {}

Image_RGB::~Image_RGB()
{
    if (!m_attached)
        delete[] m_data;
}

// Forgets the pixels without freeing them, so an owner has to delete m_data first, as create does.
void Image_RGB::clear()
{
    m_width = 0;
    m_height = 0;
    m_data = nullptr;
    m_rowBytes = 0;
    m_type = 0;
    m_attached = 0;
}

// Bytes from one row to the next: packed for kRGB, rounded up to 4 for kDIB and to 8 for kPix. A
// width of 5 gives 15, 16 and 24.
std::uint32_t Image_RGB::rowBytesFor(int width, int type)
{
    const std::uint32_t w = std::uint32_t(width);
    switch (type) {
    case kRGB: return w * 3;
    case kDIB: return (w * 3 + 3) & ~3u;
    case kPix: return (w * 4 + 7) & ~7u;
    default: return 0;
    }
}

short Image_RGB::create(int width, int height, int type)
{
    if (width < 1 || height < 1)
        return kBadArgument;
    if (m_attached)
        return kWrongState;
    // Owned pixels go before the type and size are judged, so a refusal from here on leaves the
    // raster empty rather than with its old content.
    if (m_data) {
        delete[] m_data;
        clear();
    }
    if (type != kRGB && type != kDIB && type != kPix)
        return kWrongState;
    // This 32-bit product can wrap for a huge width, but the width limit below rejects such a
    // value before it is used: 2^28 pixels of 4 bytes still fit.
    const std::uint32_t rowBytes = rowBytesFor(width, type);
    // Widened before multiplying: 40000 x 40000 packed pixels need 4,800,000,000 bytes, which 32
    // bits would wrap to a small allocation.
    const std::uint64_t bytes = std::uint64_t(rowBytes) * std::uint32_t(height);
    // Sizes come from files: a raster beyond what a 32-bit row count can address is refused as no room.
    if (bytes > UINT32_MAX || width > (1 << 28))
        return kNoRoom;
    auto* data = new (std::nothrow) std::uint8_t[bytes];
    if (!data)
        return kNoRoom;
    m_width = width;
    m_height = height;
    m_type = type;
    m_rowBytes = rowBytes;
    m_data = data;
    m_attached = 0;
    return kOK;
}

// Wraps memory the caller keeps owning and must keep alive while the raster uses it. The stride is
// the one computed from the width; a pixel map with longer rows needs setPixMapRowBytes
// afterwards.
short Image_RGB::attach(std::uint8_t* data, int width, int height, int type)
{
    if (width < 1 || height < 1)
        return kBadArgument;
    if (m_data)
        return kWrongState;
    if (type != kRGB && type != kDIB && type != kPix)
        return kWrongState;
    m_width = width;
    m_height = height;
    m_type = type;
    m_rowBytes = rowBytesFor(width, type);
    m_data = data;
    m_attached = 1;
    return kOK;
}

void Image_RGB::detach() { clear(); }

// Zeroes the bytes between the last pixel and the end of the row: a kDIB row 5 pixels wide uses 15
// of 16 bytes, so one is cleared. Packed rows have no such bytes and are refused.
short Image_RGB::padding()
{
    if (!m_data || m_type == kRGB)
        return kWrongState;
    const std::uint32_t used = std::uint32_t(m_width) * (m_type == kDIB ? 3 : 4);
    // setPixMapRowBytes can set any stride, and without this test a short one would make the
    // unsigned difference below wrap.
    if (used >= m_rowBytes)
        return kOK;
    for (int y = 0; y < m_height; ++y)
        std::memset(row(y) + used, 0, m_rowBytes - used);
    return kOK;
}

// Takes effect only once the type is kPix, hence after attach. The mask keeps the low 14 bits, so
// the stride is at most 16383.
void Image_RGB::setPixMapRowBytes(std::uint32_t rowBytes)
{
    if (m_type == kPix)
        m_rowBytes = rowBytes & 0x3FFF;
}

namespace {

// Folds both failures, no object and no pixels, into null, so that callers need a single test.
Image_RGB* newRGB(int width, int height)
{
    auto* image = new (std::nothrow) Image_RGB;
    if (image && image->create(width, height, Image_RGB::kRGB)) {
        delete image;
        return nullptr;
    }
    return image;
}

}  // namespace

// The producing operations read this raster as type 0: 3-byte pixels, rows of width x 3, top row first.
Image_RGB* Image_RGB::decimatedWith(int width, int height) const
{
    Image_RGB* out = newRGB(width, height);
    if (!out)
        return nullptr;
    const double w = m_width, h = m_height, W = width, H = height;
    double s;
    int sw, sh, xOff, yOff;
    // The axis that shrinks more sets one scale for both, which keeps the proportions, and the
    // other axis is centred between black bars. 400 x 200 into 100 x 100 gives s = 4, sh = 50 and
    // yOff = 25.
    if (w / h > W / H) {
        s = w / W;
        sh = int(h / s);
        sw = width;
        yOff = (height - sh) / 2;
        xOff = 0;
    } else {
        s = h / H;
        sw = int(w / s);
        sh = height;
        xOff = (width - sw) / 2;
        yOff = 0;
    }
    const std::uint32_t srcStride = std::uint32_t(m_width) * 3;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* d = out->row(y);
        if (y < yOff || y >= yOff + sh || !m_data) {
            std::memset(d, 0, std::size_t(width) * 3);
            continue;
        }
        // Nearest-sample lookup; the clamp stops a rounded-up product from addressing a row past
        // the last one.
        const int sy = std::min(int((y - yOff) * s), m_height - 1);
        const std::uint8_t* srow = m_data + std::uint64_t(sy) * srcStride;
        for (int x = 0; x < width; ++x, d += 3) {
            if (x < xOff || x >= xOff + sw) {
                d[0] = d[1] = d[2] = 0;
                continue;
            }
            const int sx = std::min(int((x - xOff) * s), m_width - 1);
            std::memcpy(d, srow + sx * 3, 3);
        }
    }
    return out;
}

Image_RGB* Image_RGB::decimatedBy(int n) const
{
    if (n < 1 || n > m_width || n > m_height || !m_data)
        return nullptr;
    // Rounds up so that a partial last step still yields a sample: 10 columns by 4 give 3, taken
    // from columns 0, 4 and 8.
    const int w = (m_width + n - 1) / n, h = (m_height + n - 1) / n;
    Image_RGB* out = newRGB(w, h);
    if (!out)
        return nullptr;
    const std::uint32_t srcStride = std::uint32_t(m_width) * 3;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = m_data + std::uint64_t(y) * n * srcStride;
        std::uint8_t* d = out->row(y);
        for (int x = 0; x < w; ++x)
            std::memcpy(d + x * 3, s + std::size_t(x) * n * 3, 3);
    }
    return out;
}

Image_RGB* Image_RGB::rotatedBy(short quarterTurns) const
{
    // The unsigned cast turns negative turns into large values, so one comparison refuses them
    // too: -1 becomes 65535.
    const std::uint16_t q = std::uint16_t(quarterTurns);
    if (q > 3 || !m_data)
        return nullptr;
    const int w = m_width, h = m_height;
    const int wd = (q & 1) ? h : w, hd = (q & 1) ? w : h;
    Image_RGB* out = newRGB(wd, hd);
    if (!out)
        return nullptr;
    const std::uint32_t srcStride = std::uint32_t(w) * 3;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = m_data + std::uint64_t(y) * srcStride;
        for (int x = 0; x < w; ++x, s += 3) {
            int dx = x, dy = y;
            // Each source pixel is sent to its new place, clockwise: with one turn the top-left
            // pixel lands at column wd - 1 of row 0, the top-right corner.
            switch (q) {
            case 1:
                dx = wd - 1 - y;
                dy = x;
                break;
            case 2:
                dx = wd - 1 - x;
                dy = hd - 1 - y;
                break;
            case 3:
                dx = y;
                dy = hd - 1 - x;
                break;
            default: break;
            }
            std::memcpy(out->row(dy) + dx * 3, s, 3);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Image_YCC

Image_YCC::Image_YCC(short h, short v)
    : m_width(0), m_height(0), m_h(h ? h : 1), m_v(v ? v : 1), m_chromaWidth(0),
      m_positioning(2), m_coefficients{kImageBT601Coefficients[0], kImageBT601Coefficients[1],
                                       kImageBT601Coefficients[2]},
      m_y(nullptr), m_cb(nullptr), m_cr(nullptr)
{
}

Image_YCC::~Image_YCC() { delete[] m_y; }

short Image_YCC::create(int width, int height)
{
    if (m_h != 1 && m_h != 2)
        return kUnsupported;
    if (m_v != 1 && m_v != 2)
        return kUnsupported;
    // Sizes must be multiples of the sampling factors, otherwise the last chroma sample would
    // cover pixels that do not exist.
    if (width < 1 || height < 1 || width % m_h || height % m_v)
        return kBadArgument;
    const std::uint64_t chromaWidth = std::uint64_t(width) / std::uint64_t(m_h);
    const std::uint64_t chromaRows = std::uint64_t(height) / std::uint64_t(m_v);
    const std::uint64_t lumaBytes = std::uint64_t(width) * std::uint32_t(height);
    const std::uint64_t bytes = lumaBytes + 2 * chromaWidth * chromaRows;
    // The frame size comes from files: an allocation that fails is reported, never thrown.
    auto* block = bytes > (std::uint64_t(1) << 34) ? nullptr : new (std::nothrow) std::uint8_t[bytes];
    if (!block)
        return kNoRoom;
    // The old planes are released only after the new block exists, so a failed call leaves the
    // image as it was.
    delete[] m_y;
    m_width = width;
    m_height = height;
    m_chromaWidth = int(chromaWidth);
    m_y = block;
    m_cb = block + lumaBytes;
    m_cr = m_cb + chromaWidth * chromaRows;
    return kOK;
}

short Image_YCC::setCoefficients(const Image_Rational* coefficients)
{
    for (int i = 0; i < 3; ++i) {
        if (coefficients[i].denominator == 0)
            return kZeroDenominator;
        m_coefficients[i] = coefficients[i];
    }
    return kOK;
}

// Copies rows of source from startLine on into the top left of this image and fills the rest with
// luma 165 and neutral chroma 128. Sources that are narrower or equal in width and have the same
// sampling are accepted; others leave this image untouched, still with kOK. startLine should be a
// multiple of the vertical factor, so that luma and chroma start at the same place.
short Image_YCC::copyFromYCC(const Image_YCC* source, int startLine)
{
    if (!source || !source->m_y || !m_y || m_width < source->m_width || source->m_h != m_h || source->m_v != m_v)
        return kOK;
    const int h = m_h, v = m_v;
    const int srcWidth = source->m_width;
    // Zero once startLine passes the end of the source. With 20 source rows, startLine 16 and 16
    // rows here, 4 rows are copied and 12 filled.
    const int lines = std::max(0, std::min(source->m_height - startLine, m_height));
    const std::uint8_t* sy = source->m_y + std::uint64_t(startLine) * std::uint32_t(srcWidth);
    const std::uint64_t srcChroma = std::uint64_t(startLine >> (v - 1)) * std::uint32_t(srcWidth / h);
    const std::uint8_t* scb = source->m_cb + srcChroma;
    const std::uint8_t* scr = source->m_cr + srcChroma;
    std::uint8_t* dy = m_y;
    std::uint8_t* dcb = m_cb;
    std::uint8_t* dcr = m_cr;
    const int pad = m_width - srcWidth;
    for (int row = 0; row < lines; ++row) {
        // Counting from the last row gives an odd number of rows a chroma row for its unpaired
        // one: 3 lines at v = 2 take chroma at rows 0 and 2.
        const bool chromaRow = (lines - 1 - row) % v == 0;
        for (int x = 0; x < srcWidth; ++x) {
            *dy++ = *sy++;
            if (chromaRow && (srcWidth - x) % h == 0) {
                *dcb++ = *scb++;
                *dcr++ = *scr++;
            }
        }
        for (int x = 0; x < pad; ++x) {
            *dy++ = 165;
            if (chromaRow && (pad - x) % h == 0) {
                *dcb++ = 128;
                *dcr++ = 128;
            }
        }
    }
    // The running pointers mark where copying stopped, so these fills cover exactly what remains
    // of each plane.
    std::memset(dy, 165, std::size_t(m_y + std::uint64_t(m_width) * std::uint32_t(m_height) - dy));
    const std::uint8_t* chromaEnd = m_cr;  // the Cb plane ends where the Cr plane starts
    std::memset(dcb, 128, std::size_t(chromaEnd - dcb));
    std::memset(dcr, 128, std::size_t(m_cr + (m_cr - m_cb) - dcr));
    return kOK;
}

Image_YCC* Image_YCC::copy(short, short v) const { return v == 1 ? copy420to422() : copy422to420(); }

namespace {

Image_YCC* layoutCopy(const Image_YCC& source, short h, short v, short positioning)
{
    auto* out = new (std::nothrow) Image_YCC(h, v);
    if (!out)
        return nullptr;
    out->setPositioning(positioning);
    // Rounding up to even satisfies create's divisibility test. The luma then moves as one block,
    // which relies on the source width being even already, so that both strides agree.
    if (out->create((source.width() + 1) & ~1, (source.height() + 1) & ~1)) {
        delete out;
        return nullptr;
    }
    std::memcpy(out->y(), source.y(), std::size_t(source.width()) * std::size_t(source.height()));
    return out;
}

}  // namespace

// Halves the chroma rows by averaging two neighbours, truncating: 101 and 104 give 102. An
// unpaired last row is copied as it is. The result is marked as centred (1), since its samples now
// lie between two rows.
Image_YCC* Image_YCC::copy422to420() const
{
    if (!m_y)
        return nullptr;
    Image_YCC* out = layoutCopy(*this, 2, 2, 1);
    if (!out)
        return nullptr;
    const int cw = std::min(m_chromaWidth, out->chromaWidth());
    const int srcRows = m_height;  // 4:2:2: one chroma row per luma row
    for (const auto& planes : {std::pair{m_cb, out->cb()}, std::pair{m_cr, out->cr()}}) {
        for (int k = 0; 2 * k < srcRows; ++k) {
            const std::uint8_t* a = planes.first + std::size_t(2 * k) * m_chromaWidth;
            std::uint8_t* d = planes.second + std::size_t(k) * out->chromaWidth();
            if (2 * k + 1 < srcRows) {
                const std::uint8_t* b = a + m_chromaWidth;
                for (int j = 0; j < cw; ++j)
                    d[j] = std::uint8_t((a[j] + b[j]) / 2);
            } else {
                std::memcpy(d, a, std::size_t(cw));
            }
        }
    }
    return out;
}

// Writes each chroma row twice and moves the samples from centred to co-sited positions. A centred
// sample lies half a pixel right of the co-sited one and its left neighbour one and a half pixels
// left, hence the weights 3/4 and 1/4: 100 after 80 gives 95. The first column has no left
// neighbour and is kept.
Image_YCC* Image_YCC::copy420to422() const
{
    if (!m_y)
        return nullptr;
    Image_YCC* out = layoutCopy(*this, 2, 1, 2);
    if (!out || m_height < 2)
        return out;
    const int cw = std::min(m_chromaWidth, out->chromaWidth());
    for (const auto& planes : {std::pair{m_cb, out->cb()}, std::pair{m_cr, out->cr()}}) {
        for (int k = 0; k < m_height / 2; ++k) {
            const std::uint8_t* s = planes.first + std::size_t(k) * m_chromaWidth;
            std::uint8_t* d0 = planes.second + std::size_t(2 * k) * out->chromaWidth();
            std::uint8_t* d1 = d0 + out->chromaWidth();
            for (int j = 0; j < cw; ++j)
                d0[j] = d1[j] = j == 0 ? s[0] : std::uint8_t((3 * s[j] + s[j - 1]) / 4);
        }
    }
    return out;
}
