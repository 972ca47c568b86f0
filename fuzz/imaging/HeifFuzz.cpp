// The HEIF box reader, then the Exif item it reports through the metadata reader, as the bridge does.
#include <cstdint>
#include <vector>

#include "imaging/CExifMetaInfo.h"
#include "imaging/CHeifBoxInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    Pelagon::Heif::CHeifBoxInfo boxes;
    if (boxes.Analyze(reinterpret_cast<char*>(bytes.data()), bytes.size()) == 0 && boxes.m_bHasExif) {
        CExifMetaInfo info;
        info.OpenForHeifData(bytes.data(), std::uint32_t(bytes.size()), boxes.m_nExifOffset, boxes.m_nExifLength);
        if (info.IsExifForHeif() && info.InitForHeif() == 0) {
            int shots = 0;
            info.GetMakerNoteTagInfo(0x1438, &shots);
        }
    }
    return 0;
}
