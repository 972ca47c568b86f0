#include "FocusGeometry.h"

#include <algorithm>
#include <initializer_list>

namespace camsim {

namespace {

constexpr std::int64_t kSinglePoint = 0x8001, kZone = 0x8002;

}  // namespace

bool FocusGeometry::fits(std::int64_t grid, std::int64_t afMode, std::int64_t x, std::int64_t y,
                         std::int64_t size) const
{
    if (gridReach.empty())
        return true;
    const auto reach = gridReach.find(grid);
    if (reach == gridReach.end())
        return false;
    const auto [reachX, reachY] = reach->second;
    if (x < -reachX || x > reachX || y < -reachY || y > reachY)
        return false;
    const auto taken = sizes.find(afMode);
    return taken == sizes.end() || taken->second.count(size) != 0;
}

std::uint32_t FocusGeometry::slotOfFocusMode(std::int64_t focusMode)
{
    switch (focusMode) {
    case 0x8001: return 1;
    case 0x8002: return 2;
    case 1: return 4;
    default: return 0;
    }
}

FocusGeometry focusGeometry(const std::string& model)
{
    FocusGeometry g;
    // 13 x 7 and 25 x 13 on the early bodies, 13 x 9 and 25 x 17 on the later ones.
    g.gridReach = {{1, {6, 3}}, {2, {12, 6}}, {3, {6, 4}}, {4, {12, 8}}};
    const auto is = [&](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(), [&](const char* n) { return model == n; });
    };
    // The single-point sizes and the zone sizes (17 to 20 the zones of 3, 5 and 7 points, 30 to 32 the custom
    // zones of the bodies that have them); wide and tracking keep the size they are given.
    if (is({"Q-M1"}))
        g.sizes = {{kSinglePoint, {1, 2, 3, 4, 5}}, {kZone, {1, 2, 3}}};
    else if (is({"Q-M2", "Q-Ar2", "Q-V1", "Q-M3"}))
        g.sizes = {{kSinglePoint, {0, 1, 2, 3, 4, 5}}, {kZone, {17, 19, 20}}};
    else if (is({"Q-Ar3", "Q-M4", "Q-N10", "Q-V2R", "Q-V2"}))
        g.sizes = {{kSinglePoint, {1, 2, 3, 4, 5, 6}}, {kZone, {17, 19, 20}}};
    else
        g.sizes = {{kSinglePoint, {0, 1, 2, 3, 4, 5, 6}}, {kZone, {17, 19, 20, 30, 31, 32}}};
    g.perFocusMode = !is({"Q-M1", "Q-M2", "Q-Ar2"});
    if (is({"Q-M1"}))
        g.oneAreaIndex = 1;
    return g;
}

}  // namespace camsim
