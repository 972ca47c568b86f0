/*
 * Draws a synthetic live view picture and codes it as a JPEG, with each frame's number in both a
 * corner mark and the JPEG comment. drawLiveViewScene samples a scene defined on the unit square
 * through zoom, exposure and white balance, blurs it by focus distance, then adds the sharp
 * overlays. renderLiveViewFrame does all of this for every frame, while LiveViewFrameMaker keeps
 * the last picture and its coded rows and redoes just the rows under the mark when nothing else
 * has changed.
 */
#include "camsim/LiveViewScene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "camsim/ImageFactory.h"

namespace camsim {
namespace {

constexpr int kQuality = 80;
constexpr unsigned kMarkBits = 16;
constexpr std::int64_t kBlurStep = 60;  // focus positions per pixel of blur radius
constexpr int kLargestBlur = 8;
constexpr double kDetailPeriods = 64;  // checker squares across the scene

struct Rgb {
    double r, g, b;
};

constexpr Rgb kPatches[kScenePatches] = {{220, 40, 40},  {40, 200, 40},  {40, 60, 220},
                                         {40, 200, 200}, {200, 40, 200}, {220, 220, 40}};

Rgb whiteBalanceGains(std::uint32_t code)
{
    switch (code) {
    case 4: return {1.08, 1.0, 0.90};       // daylight
    case 6: return {0.90, 1.0, 1.10};       // tungsten-like
    case 0x8001: return {1.15, 1.0, 0.80};  // shade
    case 0x8002: return {0.85, 1.0, 1.20};  // fluorescent
    case 0x8007: return {1.00, 1.10, 0.90};
    default: return {1.0, 1.0, 1.0};  // auto and the rest
    }
}

// u and v run from 0 to 1 across and down the scene: grey steps on top, colour patches in the
// middle, a fine checkerboard below. The minimums keep u = 1 inside the last step or patch.
Rgb sceneAt(double u, double v)
{
    if (v < 0.3) {
        const double level = std::min<double>(kSceneSteps - 1, std::floor(u * kSceneSteps)) * 255.0 / (kSceneSteps - 1);
        return {level, level, level};
    }
    if (v < 0.65)
        return kPatches[std::min<unsigned>(kScenePatches - 1, static_cast<unsigned>(u * kScenePatches))];
    // The parity of column plus row picks the shade: at u = 0.02, v = 0.7 the square is 1 + 44 =
    // 45, odd, so dark.
    const bool light = (static_cast<int>(u * kDetailPeriods) + static_cast<int>(v * kDetailPeriods)) % 2 == 0;
    const double level = light ? 230 : 25;
    return {level, level, level};
}

std::uint8_t clampByte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// A box blur of the given radius over a rectangle of the image, rows then columns.
void blur(RgbImage& img, unsigned x0, unsigned y0, unsigned w, unsigned h, int radius)
{
    if (radius <= 0 || w == 0 || h == 0)
        return;
    // Each line is copied before it is overwritten; otherwise pixels already averaged would feed
    // into their neighbours. Both passes share the buffer, so it is sized for the longer one.
    std::vector<std::uint8_t> line(static_cast<std::size_t>(std::max(w, h)) * 3);
    auto pass = [&](unsigned count, unsigned length, auto at) {
        for (unsigned i = 0; i < count; ++i) {
            for (unsigned k = 0; k < length; ++k)
                for (int c = 0; c < 3; ++c)
                    line[k * 3 + c] = *at(i, k, c);
            for (unsigned k = 0; k < length; ++k) {
                for (int c = 0; c < 3; ++c) {
                    int sum = 0, n = 0;
                    for (int d = -radius; d <= radius; ++d) {
                        const long j = static_cast<long>(k) + d;
                        // Neighbours outside the rectangle are left out and n counts only those
                        // used, so the belts do not bleed into the picture. At radius 2 the first
                        // pixel averages three values.
                        if (j < 0 || j >= static_cast<long>(length))
                            continue;
                        sum += line[static_cast<std::size_t>(j) * 3 + c];
                        ++n;
                    }
                    *at(i, k, c) = static_cast<std::uint8_t>(sum / n);
                }
            }
        }
    };
    auto pixel = [&](unsigned x, unsigned y, int c) {
        return &img.rgb[(static_cast<std::size_t>(y) * img.width + x) * 3 + static_cast<unsigned>(c)];
    };
    pass(h, w, [&](unsigned row, unsigned k, int c) { return pixel(x0 + k, y0 + row, c); });
    pass(w, h, [&](unsigned column, unsigned k, int c) { return pixel(x0 + column, y0 + k, c); });
}

void fill(RgbImage& img, unsigned x0, unsigned y0, unsigned w, unsigned h, std::uint8_t level)
{
    // Clips at the right and bottom image edges, so callers may pass rectangles that reach beyond
    // them.
    for (unsigned y = y0; y < std::min(y0 + h, img.height); ++y)
        for (unsigned x = x0; x < std::min(x0 + w, img.width); ++x)
            for (int c = 0; c < 3; ++c)
                img.rgb[(static_cast<std::size_t>(y) * img.width + x) * 3 + c] = level;
}

// Where the corner mark lies: its strip's top and bottom rows, its cell size and its first cell.
struct MarkPlace {
    unsigned top, bottom, cell, x, y;
};

// Shared by drawCornerMark and LiveViewFrameMaker::make, so the rows coded again are the rows
// drawn. Margins wider than the frame leave a picture size of 0 rather than wrapping. A cell is 4
// pixels up to a picture width of 799, and 8 at 1280.
MarkPlace markPlace(const LiveViewFrameGeometry& g)
{
    const unsigned left = std::min(g.left, g.width), top = std::min(g.top, g.height);
    const unsigned pw = g.width - std::min(g.width, g.left + g.right);
    const unsigned ph = g.height - std::min(g.height, g.top + g.bottom);
    const unsigned line = std::min({kFrameLine, pw / 2, ph / 2});
    const unsigned cell = std::max(4u, pw / 160);
    const unsigned x = left + line + cell, y = top + line + cell;
    return {y - cell / 2, std::min(g.height, y - cell / 2 + cell * 2), cell, x, y};
}

// The frame number's 16 low bits on a grey strip in the picture's top left corner.
void drawCornerMark(RgbImage& img, const LiveViewFrameGeometry& g, std::uint32_t number)
{
    const MarkPlace m = markPlace(g);
    // The strip is 17 cells wide and 2 high, leaving half a cell around the 16 bits. Strip and
    // cells are fully repainted, so a new number can go over an old one.
    fill(img, m.x - m.cell / 2, m.top, m.cell * (kMarkBits + 1), m.bottom - m.top, 128);
    for (unsigned bit = 0; bit < kMarkBits; ++bit) {
        // The highest bit is leftmost: number 5 makes cells 13 and 15 white and the others black.
        // Numbers 65536 apart look the same.
        const bool set = (number >> (kMarkBits - 1 - bit)) & 1u;
        fill(img, m.x + bit * m.cell, m.y, m.cell, m.cell, set ? 255 : 0);
    }
}

}  // namespace

// The number and padTo are left out because make applies them to every frame. A new scene field
// that alters pixels must be compared here, or make would go on sending the old picture.
bool samePicture(const LiveViewScene& a, const LiveViewScene& b)
{
    const LiveViewFrameGeometry &ga = a.geometry, &gb = b.geometry;
    return ga.width == gb.width && ga.height == gb.height && ga.left == gb.left && ga.right == gb.right &&
           ga.top == gb.top && ga.bottom == gb.bottom && a.exposureBias == b.exposureBias &&
           a.whiteBalance == b.whiteBalance && a.zoom == b.zoom && a.focusX == b.focusX && a.focusY == b.focusY &&
           a.focusPosition == b.focusPosition;
}

SolidPatches liveViewSolidPatches(const LiveViewFrameGeometry& g)
{
    constexpr unsigned kBlock = 8;
    const unsigned left = std::min(g.left, g.width), top = std::min(g.top, g.height);
    const unsigned pw = g.width - std::min(g.width, g.left + g.right);
    const unsigned ph = g.height - std::min(g.height, g.top + g.bottom);
    // Rounded down to a multiple of 8, as the positions below are, so that the edges fall on block
    // boundaries. A picture height of 480 gives 480 / 8 = 60, then 60 / 8 = 7 blocks, or 56
    // pixels.
    const unsigned side = std::max(kBlock, ph / kBlock / kBlock * kBlock);
    // A block's gap from the frame line on the right and below; none in a picture too small to hold them.
    SolidPatches p;
    if (pw < 4 * side + 2 * kBlock || ph < 3 * side + 2 * kBlock)
        return p;
    const unsigned right = left + pw - kFrameLine - kBlock, bottom = top + ph - kFrameLine - kBlock;
    p.side = side;
    p.whiteX = (right - 2 * side) / kBlock * kBlock;
    p.blackX = p.whiteX + side;
    p.y = (bottom - side) / kBlock * kBlock;
    return p;
}

std::string liveViewFrameComment(std::uint32_t number) { return "frame " + std::to_string(number); }

RgbImage drawLiveViewScene(const LiveViewScene& scene)
{
    const LiveViewFrameGeometry& g = scene.geometry;
    RgbImage img{g.width, g.height, std::vector<std::uint8_t>(static_cast<std::size_t>(g.width) * g.height * 3, 0)};
    const unsigned left = std::min(g.left, g.width), top = std::min(g.top, g.height);
    const unsigned pw = g.width - std::min(g.width, g.left + g.right);
    const unsigned ph = g.height - std::min(g.height, g.top + g.bottom);

    // The part of the scene the zoom shows, centred on the focus area as far as the scene reaches.
    const double zoom = std::max<std::uint32_t>(scene.zoom, 1);
    const double span = 1.0 / zoom;
    const double cu = 0.5 + static_cast<double>(scene.focusX) / kSceneFocusColumns;
    const double cv = 0.5 + static_cast<double>(scene.focusY) / kSceneFocusRows;
    // Clamping slides the window back inside the scene: at zoom 4 the span is 0.25, and a centre
    // of 0.05 would start at -0.075, so it starts at 0.
    const double u0 = std::clamp(cu - span / 2, 0.0, 1.0 - span), v0 = std::clamp(cv - span / 2, 0.0, 1.0 - span);
    // The bias is in hundredths of a stop: 100 doubles the light and -100 halves it.
    const double exposure = std::pow(2.0, scene.exposureBias / 100.0);
    const Rgb gains = whiteBalanceGains(scene.whiteBalance);
    for (unsigned y = 0; y < ph; ++y) {
        const double v = v0 + (y + 0.5) / ph * span;
        for (unsigned x = 0; x < pw; ++x) {
            const Rgb c = sceneAt(u0 + (x + 0.5) / pw * span, v);
            std::uint8_t* p = &img.rgb[(static_cast<std::size_t>(top + y) * g.width + left + x) * 3];
            p[0] = clampByte(c.r * exposure * gains.r);
            p[1] = clampByte(c.g * exposure * gains.g);
            p[2] = clampByte(c.b * exposure * gains.b);
        }
    }
    const std::int64_t distance = std::llabs(scene.focusPosition - kSubjectFocusPosition);
    // A distance of 200 gives a radius of 3, and anything from 480 up gives 8. Blurring comes
    // before the frame line, patches and mark, which therefore stay sharp at any focus position.
    blur(img, left, top, pw, ph, static_cast<int>(std::min<std::int64_t>(kLargestBlur, distance / kBlurStep)));

    // The frame line marks the picture's edges against the belts.
    const unsigned line = std::min({kFrameLine, pw / 2, ph / 2});
    fill(img, left, top, pw, line, 255);
    fill(img, left, top + ph - line, pw, line, 255);
    fill(img, left, top, line, ph, 255);
    fill(img, left + pw - line, top, line, ph, 255);

    // Clipped highlights and shadows: pure white and pure black squares at the bottom right of the picture, on
    // whole 8 x 8 blocks of the frame so that the JPEG coding keeps them pure, whatever the exposure.
    const SolidPatches patches = liveViewSolidPatches(g);
    if (patches.side) {
        fill(img, patches.whiteX, patches.y, patches.side, patches.side, 255);
        fill(img, patches.blackX, patches.y, patches.side, patches.side, 0);
    }

    drawCornerMark(img, g, scene.number);
    return img;
}

// The zero padding follows the JPEG's end marker. A padTo below the coded size changes nothing.
std::vector<std::uint8_t> renderLiveViewFrame(const LiveViewScene& scene)
{
    std::vector<std::uint8_t> jpeg = encodeJpeg(drawLiveViewScene(scene), kQuality, {},
                                                liveViewFrameComment(scene.number));
    if (scene.padTo > jpeg.size())
        jpeg.resize(static_cast<std::size_t>(scene.padTo), 0);
    return jpeg;
}

// Keeps m_picture, m_encoder, m_rows and m_drawn in step between calls. Replacing single entries
// of m_rows relies on each coded row standing on its own.
std::vector<std::uint8_t> LiveViewFrameMaker::make(const LiveViewScene& scene)
{
    if (!m_drawn || !samePicture(*m_drawn, scene)) {
        // A new picture: drawn and coded whole.
        m_picture = drawLiveViewScene(scene);
        m_encoder = std::make_unique<JpegRowEncoder>(scene.geometry.width, scene.geometry.height, kQuality);
        m_rows.clear();
        for (unsigned r = 0; r < m_encoder->rows(); ++r)
            m_rows.push_back(m_encoder->row(m_picture, r));
    } else {
        // The same picture: only the rows of the corner mark change.
        drawCornerMark(m_picture, scene.geometry, scene.number);
        const MarkPlace m = markPlace(scene.geometry);
        // Rows are 8 pixels high, and each one the strip touches is coded again: a strip from 20
        // to 36 covers rows 2 to 4.
        for (unsigned r = m.top / 8; r < m_encoder->rows() && r * 8 < m.bottom; ++r)
            m_rows[r] = m_encoder->row(m_picture, r);
    }
    m_drawn = scene;
    // The header is made for every frame because its comment holds the frame number; the end
    // marker must then come after the last row and before the padding.
    std::vector<std::uint8_t> jpeg = m_encoder->header(liveViewFrameComment(scene.number));
    for (const auto& row : m_rows)
        jpeg.insert(jpeg.end(), row.begin(), row.end());
    jpeg.push_back(0xFF);
    jpeg.push_back(0xD9);
    if (scene.padTo > jpeg.size())
        jpeg.resize(static_cast<std::size_t>(scene.padTo), 0);
    return jpeg;
}

}  // namespace camsim
