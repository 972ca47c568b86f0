#pragma once
// The pictures the encoder's tests code, as YCbCr images: the oracle's test picture (gradients, edges and noise,
// every coefficient position busy) and the photo-like picture of the benchmark.
#include <cstdint>
#include <memory>
#include <vector>

#include "PhotoPicture.h"
#include "imaging/Image_Buffers.h"
#include "oracle/JpegOracle.h"

namespace codec {

// The YCbCr image of an RGB raster (width x height triplets) with the given factors; null when it cannot be made.
inline std::unique_ptr<Image_YCC> asYCC(const std::vector<std::uint8_t>& rgb, int w, int h, short hf, short vf)
{
    Image_RGB raster;
    if (raster.attach(const_cast<std::uint8_t*>(rgb.data()), w, h, Image_RGB::kRGB))
        return nullptr;
    std::unique_ptr<Image_YCC> image(raster.asYCC(hf, vf));
    raster.detach();
    return image;
}

inline std::unique_ptr<Image_YCC> texturedImage(int w, int h, short hf, short vf)
{
    return asYCC(oracle::testPicture(w, h, 3).rgb, w, h, hf, vf);
}

inline std::unique_ptr<Image_YCC> photoImage(int w, int h, short hf, short vf)
{
    return asYCC(fixtures::photoPicture(w, h), w, h, hf, vf);
}

}  // namespace codec
