// The first byte picks the decoder: 0 the property list answer, 1 the RAW conversion block (padded with zeros to
// its size, as the SDK receives it into a cleared buffer), 2 the property list text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "camera/Common/Command/CCameraCommandCameraPropList.h"
#include "camera/Common/Command/CCameraCommandRAWSettings.h"
#include "sdk/RSDKSettingsAPI.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t kind = data[0] % 3;
    ++data;
    --size;
    if (kind == 0) {
        std::string text = CCameraCommandCameraPropList::DescribeList(data, size);
        (void)text;
    } else if (kind == 1) {
        std::vector<unsigned char> block(CCameraCommandRAWSettings::DATA_SIZE, 0);
        for (std::size_t i = 0; i < size && i < block.size(); ++i)
            block[i] = data[i];
        RSDK_RAWSettings record;
        CCameraCommandRAWSettings::DecodeBlock(block.data(), &record);
        if (record.IOPCode[sizeof record.IOPCode - 1] != '\0')
            __builtin_trap();  // the code must stay a text
    } else {
        const std::string text(reinterpret_cast<const char*>(data), size);
        std::string encoded = CCameraCommandCameraPropList::EncodeList(text.c_str());
        if (encoded.size() < 2 || encoded.size() % 2 != 0)
            __builtin_trap();
    }
    return 0;
}
