#include "camsim/UsbIds.h"

#include "camsim/VendorCodes.h"

namespace camsim {

namespace {

struct ModelProduct {
    const char* model;
    std::uint16_t product;
};

// One product per body, as the model names the bodies report them. The values are this simulator's own.
constexpr ModelProduct kProducts[] = {
    {"Q-M1", 0x0201},   {"Q-M2", 0x0202},   {"Q-M3", 0x0203},      {"Q-M4", 0x0204},     {"Q-M5", 0x0205},
    {"Q-N10", 0x0210},  {"Q-N20", 0x0211},  {"Q-V1", 0x0220},      {"Q-V2", 0x0221},     {"Q-V2R", 0x0222},
    {"Q-Ar2", 0x0230},  {"Q-Ar3", 0x0231},  {"Q70C", 0x0240},      {"VLM 40A", 0x0300},  {"VLM 40B", 0x0301},
    {"VLM 90", 0x0302}, {"VLM90A", 0x0303}, {"VLM40A II", 0x0304}, {"VLM90 II", 0x0305},
};

}  // namespace

std::uint16_t usbProductId(const std::string& model)
{
    for (const ModelProduct& p : kProducts)
        if (model == p.model)
            return p.product;
    return kProductId;
}

std::vector<std::string> modelNames()
{
    std::vector<std::string> names;
    for (const ModelProduct& p : kProducts)
        names.push_back(p.model);
    return names;
}

}  // namespace camsim
