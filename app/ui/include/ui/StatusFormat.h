#pragma once
// How the camera status window shows the camera's values: the aperture and sensitivity texts, the exposure
// compensation as a sign icon with whole stops and thirds, and the white-balance icon's choice.
#include <optional>
#include <string>
#include <vector>

// Hundredths of an f-number: 65535 "AUTO", 0 nothing, 280 "2.8", 400 "4.0", 1100 "11", 125 "1.25".
std::string FormatAperture(long value);
// The "Sensitivity" code: the camera's auto forms by name, positive values as numbers, anything else nothing.
std::string FormatSensitivity(long value);

// The compensation fields of the window for one "ExposureBias" value (30 units a stop, 10 a third).
struct ExposureCompensationView {
    enum Sign { NoValue = 0, Minus = 1, Zero = 2, Plus = 3 } sign = NoValue;
    bool keepFields = false;  // a value between thirds: the fields keep what they showed
    bool wholeShown = false, fractionShown = false, fractionAloneShown = false;
    std::string whole;      // txtCompValI
    std::string numerator;  // txtCompValN, or txtCompValN0 when the fraction stands alone
};
// read: the entry's result was 0.
ExposureCompensationView ExposureCompensation(bool read, long value);

// One row of the white-balance icon list: the "WBMode" code (or a colour temperature) and the image's name.
struct WhiteBalanceIcon {
    long value;
    std::string fileName;
};
constexpr long kWhiteBalanceColorTemperature = 0x8007;
// The list the window starts from: blank first, the auto rows when the camera session's auto kind is known
// (1: one auto entry, else three), then the fixed modes, then one "WB_%ld.png" row per offered temperature.
std::vector<WhiteBalanceIcon> WhiteBalanceIconList(std::optional<long> autoWBType,
                                                   const std::vector<long>& temperatures);
// The image name to show: "WB_BLANK.png" when the mode was not read or has no icon.
std::string WhiteBalanceImageName(const std::vector<WhiteBalanceIcon>& list, bool modeRead, long mode,
                                  bool temperatureRead, long temperature, bool extendedPropertyModel);
