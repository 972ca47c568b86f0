// Metadata reads per second: CExifMetaInfo with the bridge's calls against exiv2's open-and-readMetadata with
// the same tags looked up, on the same images in one run. Prints both rates and their ratio.
//   bench_imaging_metadata [SECONDS-PER-CASE]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <exiv2/exiv2.hpp>

#include "ImageFixtures.h"
#include "imaging/CExifMetaInfo.h"

using fixtures::Bytes;
using Clock = std::chrono::steady_clock;

namespace {

volatile int g_sink;

void ourRead(Bytes& image)
{
    CExifMetaInfo info;
    info.Open(image.data(), std::uint32_t(image.size()));
    int w = 0, h = 0;
    info.IsExif(&w, &h);
    if (info.Init() == 0) {
        char path[261] = {};
        char date[261] = {};
        int flag = 0, shots = 0;
        info.GetMakerNoteTagInfo(0x1439, 260, path);
        info.GetMakerNoteTagInfo(0x1100, &flag);
        info.GetExifTagInfo(0x9003, 20, date);
        info.GetMakerNoteTagInfo(0x1438, &shots);
        g_sink = shots + date[0] + path[0];
    }
    info.Exit();
    info.Close();
}

void exiv2Read(Bytes& image)
{
    auto file = Exiv2::ImageFactory::open(image.data(), long(image.size()));
    file->readMetadata();
    const Exiv2::ExifData& exif = file->exifData();
    const auto date = exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"));
    const auto note = exif.findKey(Exiv2::ExifKey("Exif.Photo.MakerNote"));
    g_sink = int(date != exif.end() ? date->size() : 0) + int(note != exif.end() ? note->size() : 0);
}

// What the reader's private copy of the image costs by itself (the bridge hands every image over by copy).
void copyOnly(Bytes& image)
{
    std::vector<std::uint8_t> copy(image.begin(), image.end());
    g_sink = copy.empty() ? 0 : copy[copy.size() / 2];
}

template <typename F>
double readsPerSecond(Bytes& image, double seconds, F read)
{
    for (int i = 0; i < 20; ++i)
        read(image);
    long count = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        for (int i = 0; i < 50; ++i)
            read(image);
        count += 50;
    }
    return double(count) / std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    fixtures::ExifSpec spec;
    spec.withThumbnail = true;
    spec.thumbnail = fixtures::buildJpeg({});
    Bytes small = fixtures::buildExifJpeg(spec, 6000, 4000);
    // A camera-sized JPEG: the same metadata ahead of 12 MB of scan data.
    Bytes large = small;
    large.insert(large.end() - 2, 12u << 20, 0x00);
    fixtures::ExifSpec big = spec;
    big.bigEndian = true;
    Bytes motorola = fixtures::buildExifJpeg(big, 6000, 4000);

    struct Case {
        const char* name;
        Bytes* image;
    } cases[] = {{"JPEG, Exif II, 1 KB", &small}, {"JPEG, Exif MM, 1 KB", &motorola}, {"JPEG, Exif II, 12 MB", &large}};
    std::printf("%-24s %14s %14s %8s\n", "image", "ours/s", "exiv2/s", "ratio");
    for (Case& c : cases) {
        const double ours = readsPerSecond(*c.image, seconds, ourRead);
        const double theirs = readsPerSecond(*c.image, seconds, exiv2Read);
        std::printf("%-24s %14.0f %14.0f %7.2fx\n", c.name, ours, theirs, ours / theirs);
    }
    std::printf("%-24s %14.0f  (the private copy alone)\n", "copy of 12 MB", readsPerSecond(large, seconds, copyOnly));
    return 0;
}
