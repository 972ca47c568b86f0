/*
 * Generates a complete image object from an ImageSpec, with its name, folder and dates all derived
 * from the shot number, so the same spec gives the same picture and metadata. makeImage draws a
 * pattern, codes a thumbnail, embeds it through the Exif block in the full JPEG, and wraps that
 * for the chosen format. The resulting GeneratedImage stores only the real bytes and supplies zero
 * padding when read.
 */
#include "camsim/ImageFactory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include "ImageContainers.h"

namespace camsim {
namespace {

constexpr int kQuality = 90;
constexpr unsigned kThumbWidth = 160, kThumbHeight = 120;
// 2026-01-01 10:00:00 UTC; shot n was taken n seconds later.
constexpr std::time_t kFirstShotTime = 1767261600;

std::tm shotTime(std::uint32_t shot)
{
    std::time_t t = kFirstShotTime + static_cast<std::time_t>(shot);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return tm;
}

const char* extension(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Raw: return "RQX";
    case ImageFormat::Heif: return "HEIC";
    case ImageFormat::Jpeg: break;
    }
    return "JPG";
}

}  // namespace

// Four digits repeat every 10000 shots, and imageFolderName advances at the same point: shot 12345
// becomes KRVL2345.JPG in 101KRVLX. Folder numbers wrap from 999 back to 100, so paths repeat
// after 9,000,000 shots.
std::string imageFileName(std::uint32_t shot, ImageFormat format)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "KRVL%04u.%s", shot % 10000, extension(format));
    return buf;
}

std::string imageFolderName(std::uint32_t shot)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03uKRVLX", 100 + (shot / 10000) % 900);
    return buf;
}

std::string imageMediaPath(std::uint32_t shot, ImageFormat format)
{
    return "\\DCIM\\" + imageFolderName(shot) + "\\" + imageFileName(shot, format);
}

std::string imageDateTime(std::uint32_t shot)
{
    std::tm tm = shotTime(shot);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y:%m:%d %H:%M:%S", &tm);
    return buf;
}

std::string imagePtpDate(std::uint32_t shot)
{
    std::tm tm = shotTime(shot);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%S", &tm);
    return buf;
}

RgbImage makePattern(std::uint32_t shot, unsigned width, unsigned height)
{
    RgbImage img{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    // A diagonal gradient tinted by the shot number, with a bright square whose place moves from shot to shot.
    const unsigned tint = (shot * 37u) % 256u;
    // The square's side is a quarter of the shorter edge, at least 1. At 160 x 120 it is 30, and
    // shot 5 puts it at x = 145 % 130 = 15, y = 85 % 90 = 85. The guards below avoid a modulo by
    // zero.
    const unsigned sq = std::max(1u, std::min(width, height) / 4);
    const unsigned sx = width > sq ? (shot * 29u) % (width - sq) : 0;
    const unsigned sy = height > sq ? (shot * 17u) % (height - sq) : 0;
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            std::uint8_t* p = &img.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            bool inSquare = x >= sx && x < sx + sq && y >= sy && y < sy + sq;
            p[0] = static_cast<std::uint8_t>(inSquare ? 250 : x * 255 / std::max(1u, width - 1));
            p[1] = static_cast<std::uint8_t>(inSquare ? 250 : y * 255 / std::max(1u, height - 1));
            p[2] = static_cast<std::uint8_t>(inSquare ? 40 : tint);
        }
    }
    return img;
}

// The size is raised to the natural length, so padding never truncates. It is computed from
// m_natural because the argument has been moved from, so the class must declare m_natural before
// m_size.
GeneratedImage::GeneratedImage(std::vector<std::uint8_t> natural, std::uint64_t size,
                               std::vector<std::uint8_t> thumbnail, unsigned width, unsigned height)
    : m_natural(std::move(natural)), m_size(std::max<std::uint64_t>(size, m_natural.size())),
      m_thumb(std::move(thumbnail)), m_width(width), m_height(height)
{
}

bool GeneratedImage::read(std::uint64_t offset, std::span<std::uint8_t> out) const
{
    // Subtracting avoids overflow in offset + length. A read that passes the end fails whole and
    // leaves the buffer untouched; an empty read exactly at the end succeeds.
    if (offset > m_size || out.size() > m_size - offset)
        return false;
    std::size_t done = 0;
    if (offset < m_natural.size()) {
        // With 1000 natural bytes and a size of 1500, reading 200 bytes at 900 copies 100 and
        // zero-fills 100.
        done = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), m_natural.size() - offset));
        std::memcpy(out.data(), m_natural.data() + offset, done);
    }
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(done), out.end(), 0);  // the padding is zeros
    return true;
}

std::vector<std::uint8_t> GeneratedImage::bytes() const
{
    std::vector<std::uint8_t> all(static_cast<std::size_t>(m_size));
    read(0, all);
    return all;
}

GeneratedImage makeImage(const ImageSpec& spec)
{
    const RgbImage picture = makePattern(spec.shot, spec.width, spec.height);
    // The thumbnail is a pattern drawn anew at its own size, not a reduction, so the square may
    // sit elsewhere than in the full picture.
    std::vector<std::uint8_t> thumb = encodeJpeg(makePattern(spec.shot, kThumbWidth, kThumbHeight), 75);
    std::vector<std::uint8_t> jpeg = encodeJpeg(picture, kQuality, buildExif(spec, thumb));
    // An object's size travels as a u32 in its object information.
    const std::uint64_t padTo = std::min<std::uint64_t>(spec.padTo, std::numeric_limits<std::uint32_t>::max());

    std::vector<std::uint8_t> natural;
    switch (spec.format) {
    case ImageFormat::Jpeg: natural = std::move(jpeg); break;
    case ImageFormat::Raw: natural = buildRaw(spec, picture, jpeg); break;
    case ImageFormat::Heif: {
        std::vector<std::uint8_t> exif = buildExif(spec, thumb);
        // The first build measures the unpadded file; the second counts the shortfall into the
        // mdat length. Only that fixed-width field changes, so the byte count stays the same.
        natural = buildHeif(spec, exif, jpeg, 0);
        if (padTo > natural.size())
            natural = buildHeif(spec, exif, jpeg, padTo - natural.size());
        break;
    }
    }
    return GeneratedImage(std::move(natural), padTo, std::move(thumb), spec.width, spec.height);
}

}  // namespace camsim
