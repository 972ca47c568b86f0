#pragma once
// Where a body takes a focus area: the reach of each of its focus-point grids, the focus sizes each AF mode knows,
// and whether it keeps an AF mode and focus area per focus mode.
#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace camsim {

struct FocusGeometry {
    // Focus-point grid code (0xD025) -> the furthest point from the centre on each axis, over the AF modes and
    // picture aspects of that grid.
    std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> gridReach;
    // AF mode (0x501C) -> the focus-size codes it takes; an AF mode not listed keeps whatever size it is given.
    std::map<std::int64_t, std::set<std::int64_t>> sizes;
    bool perFocusMode = false;
    // The index at which a body with one focus area and no AF-setting slots takes that area (the first body names
    // it 1, as its AF mode has no slot form); 0 where index 0 alone is the area in use.
    std::uint32_t oneAreaIndex = 0;

    // Whether the point and size fit the grid and the AF mode. With no grids at all, any point fits.
    bool fits(std::int64_t grid, std::int64_t afMode, std::int64_t x, std::int64_t y, std::int64_t size) const;
    // The AF-setting slot a focus mode keeps its settings in (0x8001 AF-S 1, 0x8002 AF-C 2, manual 4), 0 for none.
    static std::uint32_t slotOfFocusMode(std::int64_t focusMode);
};

FocusGeometry focusGeometry(const std::string& model);

}  // namespace camsim
