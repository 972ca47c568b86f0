/*
 * Turns raw camera property values into the texts and image names of the status display. The
 * formatters work on their arguments alone and give an empty text or an untouched view where there
 * is nothing to show. WhiteBalanceImageName searches the list that WhiteBalanceIconList builds, so
 * the special values in the two must agree.
 */
#include "ui/StatusFormat.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string format(const char* pattern, long a)
{
    char text[32];
    std::snprintf(text, sizeof text, pattern, a);
    return text;
}

std::string format(const char* pattern, long a, long b)
{
    char text[48];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

}  // namespace

std::string FormatAperture(long value)
{
    if (value == 65535)
        return "AUTO";
    if (value == 0)
        return {};
    const long whole = value / 100, rest = value % 100;
    // The value counts hundredths. Whole numbers below ten keep a decimal: 800 gives "8.0", while
    // 1100 gives "11".
    if (rest == 0)
        return value > 999 ? format("%ld", whole) : format("%ld.0", whole);
    // 280 leaves rest 80 and gives "2.8". A rest that is no multiple of ten needs both digits,
    // with a leading zero: 105 gives "1.05".
    if (rest % 10 == 0)
        return format("%ld.%ld", whole, rest / 10);
    return format("%ld.%02ld", whole, rest);
}

std::string FormatSensitivity(long value)
{
    switch (value) {
    case -3200: return "A3200";
    case -1600: return "A1600";
    case -800: return "A800";
    case -400: return "A400";
    case -10: return "AUTO";
    case -4: return "AUTO4";
    case -3: return "AUTO3";
    case -2: return "AUTO2";
    case -1: return "AUTO1";
    // Zero and the negative values not listed above give an empty text.
    default: return value >= 1 ? format("%ld", value) : std::string();
    }
}

ExposureCompensationView ExposureCompensation(bool read, long value)
{
    ExposureCompensationView view;
    if (!read || value == 0x7FFFFFFF)
        return view;
    view.sign = value < 0   ? ExposureCompensationView::Minus
                : value > 0 ? ExposureCompensationView::Plus
                            : ExposureCompensationView::Zero;
    // One stop is 30 units, and division truncates toward zero. For -50, stops is -1 and rest is
    // -20, so the view shows a minus sign, whole 1 and numerator 2.
    const long stops = value / 30, rest = value - 30 * stops;
    if (rest == 0) {
        view.wholeShown = true;
        view.whole = format("%ld", std::labs(stops));
    } else if (value % 10 != 0) {
        // A value such as 15 falls between the steps of ten: no figures are set, only this flag
        // and the sign.
        view.keepFields = true;
    } else if (stops == 0) {
        view.fractionAloneShown = true;
        view.numerator = format("%ld", std::labs(rest / 10));
    } else {
        view.wholeShown = view.fractionShown = true;
        view.whole = format("%ld", std::labs(stops));
        view.numerator = format("%ld", std::labs(rest / 10));
    }
    return view;
}

std::vector<WhiteBalanceIcon> WhiteBalanceIconList(std::optional<long> autoWBType,
                                                   const std::vector<long>& temperatures)
{
    std::vector<WhiteBalanceIcon> list{{-1, "WB_BLANK.png"}};
    if (autoWBType) {
        if (*autoWBType == 1)
            list.push_back({2, "WB_AUTO.png"});
        else
            list.insert(list.end(), {{2, "WBA.png"}, {0x8020, "WBAW.png"}, {0x8021, "WBAA.png"}});
    }
    // The values 0x8008 to 0x800C map to WB_CUS1.png to WB_CUS5.png.
    for (long i = 0; i < 5; ++i)
        list.push_back({0x8008 + i, format("WB_CUS%ld.png", i + 1)});
    list.insert(list.end(), {{4, "WB_DAYLIGHT.png"},
                             {0x8001, "WB_FL1.png"},
                             {0x8002, "WB_FL2.png"},
                             {0x8003, "WB_FL3.png"},
                             {6, "WB_INC.png"},
                             {0x8006, "WB_SHADE.png"},
                             {8, "WB_UW.png"}});
    for (long temperature : temperatures)
        list.push_back({temperature, format("WB_%ld.png", temperature)});
    return list;
}

std::string WhiteBalanceImageName(const std::vector<WhiteBalanceIcon>& list, bool modeRead, long mode,
                                  bool temperatureRead, long temperature, bool extendedPropertyModel)
{
    if (!modeRead)
        return "WB_BLANK.png";
    // These models build the name straight from the temperature, so it need not be in the list.
    if (mode == kWhiteBalanceColorTemperature && extendedPropertyModel)
        return temperatureRead ? format("WB_%ld.png", temperature) : "WB_BLANK.png";
    // An unread temperature becomes -1, the value of the list's blank entry.
    const long looked = mode == kWhiteBalanceColorTemperature ? (temperatureRead ? temperature : -1) : mode;
    for (const WhiteBalanceIcon& icon : list)
        if (icon.value == looked)
            return icon.fileName;
    return "WB_BLANK.png";
}
