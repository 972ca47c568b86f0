// The copyists on hostile sources: JPEG Exif files through both JPEG copyists, Exif TIFF files through the
// TIFF copyist, each into a bounded memory stream whose overrun must be reported, not written.
#include <cstdint>
#include <vector>

#include "imaging/Exif_Copyist.h"

namespace {

template <typename Copyist, typename Reader>
void copyAll(Copyist& copyist, Reader& reader)
{
    if (copyist.openOn(reader) != 0)
        return;
    copyist.copySubfiles();
    copyist.copyThumbnail();
    copyist.copyImage();
    copyist.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    std::uint32_t n = std::uint32_t(bytes.size());
    FileStream stream;
    stream.open(bytes.data(), &n, false);
    const std::uint32_t capacity = 2 * n + 65536;

    Exif_CompReader jpeg(stream);
    if (jpeg.open() == 0) {
        MemoStream out;
        out.initialize(capacity);
        Exif_CompCopyist copyist(out);
        copyAll(copyist, jpeg);

        MemoStream outEx;
        outEx.initialize(capacity);
        Exif_CompCopyistEx ex(outEx);
        std::uint8_t app2[16] = {'I', 'C', 'C'};
        if (ex.openOn(jpeg) == 0) {
            ex.setAPP2(app2, sizeof app2);
            ex.copyCompThumbnail();
            ex.copyImage();
            ex.close();
        }
    }

    Exif_UncompReader tiff(stream);
    if (tiff.open() == 0) {
        MemoStream out;
        out.initialize(capacity);
        Exif_UncompCopyist copyist(out);
        copyAll(copyist, tiff);
    }
    return 0;
}
