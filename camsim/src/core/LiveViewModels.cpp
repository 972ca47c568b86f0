#include "LiveViewModels.h"

#include <algorithm>
#include <array>

namespace camsim {
namespace {

// The belts (left, right, top, bottom) of an aspect's image sizes at each live-view size.
struct BeltRow {
    std::array<std::uint32_t, 3> imageSizes;       // the codes that share the row (0: none)
    std::array<std::array<unsigned, 4>, 3> belts;  // at live-view sizes 1, 2 and 3
};

constexpr unsigned kFrame[3][2] = {{1024, 768}, {640, 480}, {320, 240}};

// The second generation and the bodies built on it.
const std::vector<BeltRow> kSecondGeneration = {
    {{7, 4, 1}, {{{0, 0, 44, 44}, {0, 0, 28, 28}, {0, 0, 14, 14}}}},
    {{8, 5, 2}, {{{0, 0, 96, 96}, {0, 0, 60, 60}, {0, 0, 30, 30}}}},
    {{9, 6, 3}, {{{172, 172, 44, 44}, {108, 108, 28, 28}, {54, 54, 14, 14}}}},
};
// The latest bodies: other belts, and two more aspects on the newest.
const std::vector<BeltRow> kLatest = {
    {{7, 4, 1}, {{{0, 0, 44, 44}, {0, 0, 28, 28}, {0, 0, 16, 16}}}},
    {{8, 5, 2}, {{{0, 0, 96, 96}, {0, 0, 60, 60}, {0, 0, 32, 32}}}},
    {{9, 6, 3}, {{{176, 176, 48, 48}, {112, 112, 32, 32}, {56, 56, 16, 16}}}},
};
const std::vector<BeltRow> kNewest = {
    kLatest[0],
    kLatest[1],
    kLatest[2],
    {{14, 18, 10}, {{{64, 64, 44, 44}, {40, 40, 28, 28}, {24, 24, 16, 16}}}},
    {{16, 20, 12}, {{{88, 88, 44, 44}, {56, 56, 28, 28}, {32, 32, 16, 16}}}},
};

bool isOneOf(const std::string& model, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return model == n; });
}

}  // namespace

LiveViewModel liveViewModel(const std::string& model)
{
    LiveViewModel m;
    m.seamless = isOneOf(model, {"Q-V2", "Q-V2R", "Q-M5", "Q-N20"});
    // The bodies known to lack the data export; any other body (one this simulator does not know included)
    // offers it.
    m.liveViewData = !isOneOf(model, {"Q-M1", "Q-M2", "Q-M3", "Q-V1", "Q-Ar2", "Q-Ar3", "VLM 40A", "VLM 40B", "VLM 90",
                                      "VLM90A", "VLM40A II"});
    return m;
}

std::vector<std::int64_t> focusPointGrids(const std::string& model)
{
    if (model == "Q-M1")
        return {1};
    if (isOneOf(model, {"Q-M2", "Q-Ar2", "Q-V1"}))
        return {1, 2};
    // The later bodies and the VLM bodies: 13 x 9 and 25 x 17.
    return {3, 4};
}

LiveViewFrameGeometry liveViewGeometry(const std::string& model, std::uint32_t imageSize, std::uint32_t liveViewSize)
{
    LiveViewFrameGeometry g;
    if (model == "Q-M1") {
        // One live-view size: 640 x 480.
        if (imageSize == 7 || imageSize == 4 || imageSize == 1)
            g.top = g.bottom = 27;
        else if (imageSize == 8 || imageSize == 5 || imageSize == 2)
            g.top = g.bottom = 60;
        else if (imageSize == 9 || imageSize == 6 || imageSize == 3)
            g = {640, 480, 106, 106, 27, 27};
        return g;
    }
    if (liveViewSize < 1 || liveViewSize > 3)
        return g;
    const auto& rows = isOneOf(model, {"Q-V2", "Q-M5", "Q-N20"}) ? kNewest
                       : model == "Q-V2R"                        ? kLatest
                                                                 : kSecondGeneration;
    g.width = kFrame[liveViewSize - 1][0];
    g.height = kFrame[liveViewSize - 1][1];
    for (const BeltRow& row : rows) {
        if (std::find(row.imageSizes.begin(), row.imageSizes.end(), imageSize) == row.imageSizes.end())
            continue;
        const auto& b = row.belts[liveViewSize - 1];
        g.left = b[0];
        g.right = b[1];
        g.top = b[2];
        g.bottom = b[3];
    }
    return g;
}

}  // namespace camsim
