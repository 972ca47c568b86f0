#pragma once
// The shutter speeds and apertures the camera offers, in third stops over a realistic range. Shutter speeds are
// exposure times in microseconds as the host's shutter table codes them (1/125 s is 7812, 1/4000 s is 244), from
// 1/4000 s to 1 s, followed by bulb; apertures are F-numbers in hundredths, from F2.8 to F22.
#include <cstdint>
#include <vector>

namespace camsim {

constexpr std::int64_t kBulbShutterCode = 0xFFFFFFFF;

inline const std::vector<std::int64_t>& thirdStopShutterSpeeds()
{
    static const std::vector<std::int64_t> speeds = {244,     307,
                                                     387,     488,
                                                     615,     775,
                                                     976,     1230,
                                                     1550,    1953,
                                                     2460,    3100,
                                                     3906,    4921,
                                                     6200,    7812,
                                                     9843,    12401,
                                                     15625,   19686,
                                                     24803,   31250,
                                                     39372,   49606,
                                                     62500,   78745,
                                                     99212,   125000,
                                                     157490,  198425,
                                                     250000,  314980,
                                                     396850,  500000,
                                                     629960,  793700,
                                                     1000000, kBulbShutterCode};
    return speeds;
}

inline const std::vector<std::int64_t>& thirdStopApertures()
{
    static const std::vector<std::int64_t> apertures = {280, 320,  360,  400,  450,  500,  560,  630,  710, 800,
                                                        900, 1000, 1100, 1300, 1400, 1600, 1800, 2000, 2200};
    return apertures;
}

// 1/125 s.
constexpr std::int64_t kDefaultShutterCode = 7812;

}  // namespace camsim
