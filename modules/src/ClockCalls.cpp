#include "ClockCalls.h"

#include <cstdio>

#include "PropertyCalls.h"
#include "PropertyValue.h"
#include "ptp/Codes.h"

namespace ombrix::module {

namespace {

bool isLeapYear(long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// A date and time of the Gregorian calendar whose year has the four digits PTP's date text gives it.
bool isRealDateTime(long year, long month, long day, long hour, long minute, long second)
{
    static const long kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    const long days = kDays[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
    return day <= days && hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}

}  // namespace

// The clock is PTP's DateTime property, a text "YYYYMMDDThhmmss".
long setDateTime(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    const auto property = propertyOfCall(apiCode, camera);
    if (!property ||
        !isRealDateTime(args.value(0), args.value(1), args.value(2), args.value(3), args.value(4), args.value(5)))
        return -1;
    char text[64];  // 15 characters: the values were checked above
    std::snprintf(text, sizeof text, "%04ld%02ld%02ldT%02ld%02ld%02ld", args.value(0), args.value(1), args.value(2),
                  args.value(3), args.value(4), args.value(5));
    return writeText(camera, *property, text) ? 0 : -1;
}

// The operation travels as the camera's INT32 array of the three values; one that does not fit is refused.
long setLensZoomOperation(long apiCode, RSDK_HANDLE camera, CallArgs args)
{
    const auto property = propertyOfCall(apiCode, camera);
    if (!property)
        return -1;
    constexpr auto kType = static_cast<std::uint16_t>(ptp::dt::Array | ptp::dt::Int32);
    return writeArray(camera, *property, kType, {args.value(0), args.value(1), args.value(2)}) ? 0 : -1;
}

}  // namespace ombrix::module
