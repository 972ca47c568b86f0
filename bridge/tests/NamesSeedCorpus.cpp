// Writes the seed corpus of the naming-path fuzz target: bridge_names_seed_corpus OUTPUT_DIR. Each seed is the
// kind byte (0 JPEG, 1 RAW, 2 HEIF) followed by an image, with ordinary and hostile camera paths.
#include <cstdio>
#include <fstream>
#include <string>

#include "ImageFixtures.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string paths[] = {"\\DCIM\\100KRVLX\\KRVL0001.JPG", "\\DCIM\\..\\..\\.ssh", "/etc/passwd",
                                 std::string("\\DCIM\\\x01\x7F\\A.HIF"), "\\" + std::string(250, 'h') + ".HIF"};
    int n = 0;
    for (const std::string& path : paths) {
        fixtures::ExifSpec spec;
        spec.mediaPath = path;
        const fixtures::Bytes jpeg = fixtures::buildExifJpeg(spec);
        fixtures::HeifSpec heif;
        heif.jpeg = fixtures::buildJpeg({});
        heif.exifTiff = fixtures::buildExifTiff(spec);
        const fixtures::Bytes images[] = {jpeg, fixtures::buildRaw(jpeg), fixtures::buildHeif(heif)};
        for (unsigned char kind = 0; kind < 3; ++kind) {
            std::ofstream out(std::string(argv[1]) + "/seed" + std::to_string(n++), std::ios::binary);
            out.put(static_cast<char>(kind));
            out.write(reinterpret_cast<const char*>(images[kind].data()), images[kind].size());
        }
    }
    return 0;
}
