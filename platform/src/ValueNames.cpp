/*
 * Turns numeric codes into display text in a caller's buffer. Shutter codes are looked up in the
 * table shared by CCapsShutterSpeed, apertures are computed from the number, and white balance
 * modes come from a fixed switch. A null buffer or a size of 0 is left alone; otherwise snprintf
 * cuts the text to fit and terminates it.
 */
#include "platform/ValueNames.h"

#include <cstdio>

#include "platform/CCapsShutterSpeed.h"

namespace {

void copyText(const char* text, char* name, std::size_t size) { std::snprintf(name, size, "%s", text); }

constexpr long kWBColourTemperature = 0x8007;

const char* wbLabel(long mode)
{
    switch (mode) {
    case 2: return "AUTO";
    case 4: return "Daylight";
    case 6: return "INC.";
    case 8: return "UW";
    case 0x8001: return "FL1";
    case 0x8002: return "FL2";
    case 0x8003: return "FL3";
    case 0x8006: return "SHADE";
    case 0x8008: return "CUS.1";
    case 0x8009: return "CUS.2";
    case 0x800A: return "CUS.3";
    case 0x800B: return "CUS.4";
    case 0x800C: return "CUS.5";
    case 0x8020: return "AUTO W";
    case 0x8021: return "AUTO A";
    default: return "";
    }
}

}  // namespace

void GetShutterSpeedName(long code, char* name, int* kind, std::size_t size)
{
    if (name == nullptr || size == 0)
        return;
    const ShutterSpeedEntry* entry = CCapsShutterSpeed::Shared()[code];
    // An unknown code gives an empty name and leaves kind as it was.
    if (entry == nullptr) {
        name[0] = '\0';
        return;
    }
    const std::string& text = entry->name;
    copyText(text.c_str(), name, size);
    if (kind == nullptr)
        return;
    // The kind is read off the full text, not the possibly cut copy: "1/60" has its slash at index
    // 1, and a closing double quote marks seconds.
    if (text.size() > 1 && text[1] == '/')
        *kind = kShutterSpeedFraction;
    else if (!text.empty() && text.back() == '"')
        *kind = kShutterSpeedSeconds;
    else
        *kind = kShutterSpeedBulb;
}

void GetApertureName(long code, char* name, std::size_t size)
{
    if (name == nullptr || size == 0)
        return;
    // Work on the magnitude so that a negative code reads as the same number with a sign, not "-2.-8"; unsigned
    // keeps the most negative long representable.
    const char* sign = code < 0 ? "-" : "";
    const unsigned long magnitude = code < 0 ? 0UL - static_cast<unsigned long>(code)
                                             : static_cast<unsigned long>(code);
    // The code counts hundredths: 280 splits into 2 and 80 and reads "2.8", 400 reads "4.0", 1100
    // reads "11". The two-digit form keeps 105 as "1.05" instead of "1.5".
    const unsigned long q = magnitude / 100;
    const unsigned long r = magnitude % 100;
    if (magnitude == 0)
        copyText("0", name, size);
    else if (r == 0 && q >= 10)
        std::snprintf(name, size, "%s%lu", sign, q);
    else if (r == 0)
        std::snprintf(name, size, "%s%lu.0", sign, q);
    else if (r % 10 == 0)
        std::snprintf(name, size, "%s%lu.%lu", sign, q, r / 10);
    else
        std::snprintf(name, size, "%s%lu.%02lu", sign, q, r);
}

void GetWBName(long mode, long temperature, bool showTemperature, char* name, std::size_t size)
{
    if (name == nullptr || size == 0)
        return;
    // The one mode whose text depends on the temperature, so wbLabel has no case for it.
    if (mode == kWBColourTemperature) {
        if (showTemperature)
            std::snprintf(name, size, "%ldK", temperature);
        else
            copyText("-", name, size);
        return;
    }
    copyText(wbLabel(mode), name, size);
}
