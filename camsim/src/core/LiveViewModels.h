#pragma once
// How each simulated body shows its live view and which focus-point grids it has: whether it keeps live view running
// while settings change (seamless), whether it hands frames to the host through operation 0x9018 and starts live view
// in the local variant, and the frame size and black belts of each image size and live-view size.
#include <cstdint>
#include <string>
#include <vector>

#include "camsim/LiveViewScene.h"

namespace camsim {

struct LiveViewModel {
    bool seamless = false;     // lists 0xD1BE
    bool liveViewData = true;  // lists operation 0x9018 and the live-view state 0xD23C (local start)
};

LiveViewModel liveViewModel(const std::string& model);
// The focus-point grids the body offers (0xD025: the small one, then the large one).
std::vector<std::int64_t> focusPointGrids(const std::string& model);
// The frame of that image size code (0x5003) and live-view size (0xD174); 640 x 480 without belts for a pair the
// body does not know.
LiveViewFrameGeometry liveViewGeometry(const std::string& model, std::uint32_t imageSize, std::uint32_t liveViewSize);

}  // namespace camsim
