// The camera's properties for the camera clock and the lens zoom operation.
//
// The clock is PTP's own DateTime (0x5011), a string "YYYYMMDDThhmmss". The camera keeps the time it was last set
// to and takes only a real date and time in exactly that form: no tenths, no zone, no month 13, no 30 February.
//
// The lens zoom operation (0xD1B9) is an INT32 array of the three values the host sends, {operation, direction,
// speed} (operation 1 drives the zoom, 2 stops it); the camera keeps the last one it took, so that it shows what
// arrived, and refuses an array of another length or an operation it does not know.
#include "PropertyGroups.h"

#include <cctype>
#include <string>

#include "PropertyDescriptions.h"
#include "camsim/VendorCodes.h"
#include "ptp/Codes.h"

namespace camsim {

namespace {

namespace dt = ptp::dt;

int digits(const std::string& text, std::size_t at, std::size_t count)
{
    int v = 0;
    for (std::size_t i = at; i < at + count; ++i)
        v = v * 10 + (text[i] - '0');
    return v;
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool isClockText(const ptp::PropValue& value)
{
    const auto* text = std::get_if<std::string>(&value);
    if (!text || text->size() != 15 || (*text)[8] != 'T')
        return false;
    for (std::size_t i = 0; i < text->size(); ++i)
        if (i != 8 && !std::isdigit(static_cast<unsigned char>((*text)[i])))
            return false;
    const int year = digits(*text, 0, 4), month = digits(*text, 4, 2), day = digits(*text, 6, 2);
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return false;
    const int days = kDays[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
    return day <= days && digits(*text, 9, 2) < 24 && digits(*text, 11, 2) < 60 && digits(*text, 13, 2) < 60;
}

bool isZoomOperation(const ptp::PropValue& value)
{
    const auto* values = std::get_if<std::vector<std::int64_t>>(&value);
    return values && values->size() == 3 && ((*values)[0] == 1 || (*values)[0] == 2);
}

}  // namespace

PropertyGroup clockProperties()
{
    PropertyGroup group;
    group.properties.push_back(text(prop::DateTime, true, "20250101T090000"));
    group.properties.push_back(array(prop::LensZoomOperation, dt::Int32, true, {2, 0, 10}));
    group.accepts.emplace_back(prop::DateTime, isClockText);
    group.accepts.emplace_back(prop::LensZoomOperation, isZoomOperation);
    return group;
}

}  // namespace camsim
