// Writes the fuzz seed corpora from the fixtures: imaging_seed_corpus DIR creates DIR/<target>/<name>.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ImageFixtures.h"

using fixtures::Bytes;

namespace {

void write(const std::string& dir, const std::string& target, const std::string& name, const Bytes& bytes)
{
    // mkdir makes one level, so DIR itself has to exist. Its result is ignored because the folder
    // is already there from the second seed of a target onwards.
    const std::string folder = dir + "/" + target;
    ::mkdir(folder.c_str(), 0755);
    // A file that cannot be opened is skipped, and the exit status does not show it.
    if (FILE* f = std::fopen((folder + "/" + name).c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // A complete JPEG serves as thumbnail, so the seeds made from withThumb contain a nested
    // image.
    const Bytes thumb = fixtures::buildJpeg({});
    fixtures::ExifSpec withThumb;
    withThumb.withThumbnail = true;
    withThumb.thumbnail = thumb;
    fixtures::ExifSpec big;
    big.bigEndian = true;
    const Bytes jpeg = fixtures::buildExifJpeg(withThumb);
    const Bytes jpegMM = fixtures::buildExifJpeg(big);
    const Bytes tiff = fixtures::buildExifTiff(withThumb);
    const Bytes tiffMM = fixtures::buildExifTiff(big);
    fixtures::HeifSpec heifSpec;
    heifSpec.jpeg = jpeg;
    // The Exif item uses the default spec, so it differs from the Exif data inside the coded JPEG,
    // which has a thumbnail.
    heifSpec.exifTiff = fixtures::buildExifTiff({});
    const Bytes heif = fixtures::buildHeif(heifSpec);

    write(dir, "imaging_exif_jpeg_fuzz", "exif_ii.jpg", jpeg);
    write(dir, "imaging_exif_jpeg_fuzz", "exif_mm.jpg", jpegMM);
    write(dir, "imaging_exif_tiff_fuzz", "exif_ii.tif", tiff);
    write(dir, "imaging_exif_tiff_fuzz", "exif_mm.tif", tiffMM);
    // A bare maker note, without a surrounding Exif directory, goes to the same target as the TIFF
    // blocks.
    write(dir, "imaging_exif_tiff_fuzz", "makernote.tif", fixtures::buildMakerNote(fixtures::exifMakerNoteIfd({})));
    write(dir, "imaging_heif_fuzz", "image.heic", heif);
    // This target receives three container kinds: JPEG in both byte orders, raw and HEIF.
    write(dir, "imaging_metainfo_fuzz", "exif.jpg", jpeg);
    write(dir, "imaging_metainfo_fuzz", "exif_mm.jpg", jpegMM);
    write(dir, "imaging_metainfo_fuzz", "image.rqx", fixtures::buildRaw(jpeg));
    write(dir, "imaging_metainfo_fuzz", "image.heic", heif);
    return 0;
}
