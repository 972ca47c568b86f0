#pragma once
// Display texts of the exposure values the camera reports: shutter speed, aperture and white balance.
// Each writes a NUL-terminated text into the caller's buffer of `size` bytes, cut to fit; nothing is written
// when name is null or size is 0. The default sizes hold every text in full.
#include <cstddef>

// 8 characters and the NUL.
constexpr std::size_t kShutterSpeedNameSize = 9;
// The longest aperture or white-balance text (a long in decimal with sign, point or unit) and the NUL.
constexpr std::size_t kValueNameSize = 24;

// Shutter-speed kinds written by GetShutterSpeedName.
enum ShutterSpeedNameKind : int {
    kShutterSpeedFraction = 0,  // "1/..."
    kShutterSpeedSeconds = 1,   // seconds or minutes, ending in '"'
    kShutterSpeedBulb = 2,
};

// The name of the code's first row in the shutter-speed table and its kind. A code without a row gives an empty
// name and leaves *kind as it was; kind may be null.
void GetShutterSpeedName(long code, char* name, int* kind, std::size_t size = kShutterSpeedNameSize);

// The f-number of code / 100: "0", "%d" from 10 up, "%d.0" below 10, one decimal for tenths, two for
// hundredths ("1.05", "1.25"); a negative code gives the text of its magnitude after a minus sign.
void GetApertureName(long code, char* name, std::size_t size = kValueNameSize);

// The label of a white-balance mode; the colour-temperature mode shows "%dK" when showTemperature is true and
// "-" otherwise; a mode without a label gives an empty text.
void GetWBName(long mode, long temperature, bool showTemperature, char* name, std::size_t size = kValueNameSize);
