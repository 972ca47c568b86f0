/*
 * Reads, sets and lists the movie shutter speed, converting between the camera's text of two
 * decimals and the caller's packed 64-bit value. CommandExec picks the operation by API code;
 * Decode serves the get and list paths and Encode the set path. SetParam has to supply the
 * pointers or the value before the command runs.
 */
#include "camera/Common/Command/CCameraCommandMovieShutterSpeed.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "Framework/Param/CParamForGetCapsStr.h"
#include "Framework/Param/CParamForGetStr.h"
#include "Framework/Param/CParamForSetStr.h"
#include "Framework/Tool/CToolString.h"
#include "sdk/RSDKAPI.h"

using NsSDK::SDKErr;

SDKErr CCameraCommandMovieShutterSpeed::CheckParameter()
{
    if (SDKErr e = CCommand::CheckParameter())
        return e;
    // A list query may leave the value pointer null: it then asks only for the number of values.
    if ((GetApiNumber() == API_CAP && m_plCount == nullptr) || (GetApiNumber() == API_GET && m_pllValue == nullptr))
        return NsSDK::SDKErr_INVALIDPARAM;
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandMovieShutterSpeed::CommandExec(CSDKAPI&, CPTPCommand&)
{
    SDKErr result = NsSDK::SDKErr_UNKNOWNDEVICE;
    switch (GetApiNumber()) {
    case API_CAP: result = ExecCaps(); break;
    case API_SET: result = ExecSet(); break;
    case API_GET: result = ExecGet(); break;
    default: break;
    }
    if (result != NsSDK::SDKErr_OK)
        DEBUG_LOG_PRINTF("  CCameraCommandMovieShutterSpeed::CommandExec() Error catch result=%d\n", result);
    return result;
}

double CCameraCommandMovieShutterSpeed::MovieShutterSpeedRound(double value)
{
    // Adding or subtracting one half by sign rounds halves away from zero: 2.5 gives 3 and -2.5
    // gives -3.
    return value > 0 ? std::floor(value + 0.5) : std::ceil(value - 0.5);
}

// "1.5,60" gives 150 and 6000, packed as 150 * 2^32 + 6000 = 644245100400. The parts pass through
// unsigned 32-bit words, so a negative low part does not spill its sign into the high half. On
// failure the value is left unwritten and the error is set.
bool CCameraCommandMovieShutterSpeed::Decode(const char* text, long long* value, SDKErr* error)
{
    CToolString tool;
    std::int32_t parts[2] = {};
    for (unsigned int i = 0; i < 2; ++i) {
        char field[CToolString::TEXT_FIELD_SIZE] = {};
        if (tool.GetField(text, ',', i, field, sizeof field) == 0) {
            *error = NsSDK::SDKErr_NOTFOUND;
            return false;
        }
        // A field that is not a number, or one too large for its word, is refused rather than guessed.
        char* end = nullptr;
        // strtod sets errno on a range error but does not reset it, so a leftover from an earlier
        // call would look like a failure.
        errno = 0;
        const double number = std::strtod(field, &end) * 100.0;
        // The range is tested before the cast, since converting a double that does not fit to an
        // integer is undefined.
        if (end == field || errno != 0 || !std::isfinite(number) || std::fabs(number) > 2147483647.0) {
            *error = NsSDK::SDKErr_DATATYPE;
            return false;
        }
        parts[i] = static_cast<std::int32_t>(MovieShutterSpeedRound(number));
    }
    *value = static_cast<long long>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(parts[0])) << 32) |
                                    static_cast<std::uint32_t>(parts[1]));
    return true;
}

void CCameraCommandMovieShutterSpeed::Encode(long long value, char* text, unsigned int size)
{
    // The casts back to signed words restore negative parts. 150 and 6000 become "1.5,60", as %g
    // leaves out trailing zeros.
    const auto high = static_cast<std::int32_t>(static_cast<std::uint64_t>(value) >> 32);
    const auto low = static_cast<std::int32_t>(static_cast<std::uint64_t>(value) & 0xFFFFFFFFu);
    std::snprintf(text, size, "%g,%g", high / 100.0, low / 100.0);
}

SDKErr CCameraCommandMovieShutterSpeed::ExecSet()
{
    char text[CToolString::TEXT_FIELD_SIZE] = {};
    Encode(m_llValue, text, sizeof text);
    CParamForSetStr param(API_SET, m_hCamera, PROP_MOVIE_SHUTTER_SPEED, KTL_PTP_DATA_TYPE_STR);
    param.SetApiParam(text);
    if (SDKErr e = param.InitializeCommonAPI(nullptr))
        return e;
    // The qualified name calls this version directly, without virtual dispatch.
    return param.CParamForSetFunc::SetParamFunc();
}

SDKErr CCameraCommandMovieShutterSpeed::ExecGet()
{
    char text[CToolString::TEXT_FIELD_SIZE] = {};
    CParamForGetStr param(API_GET, m_hCamera, PROP_MOVIE_SHUTTER_SPEED, KTL_PTP_DATA_TYPE_STR);
    param.GetApiParam(text, sizeof text);
    if (SDKErr e = param.InitializeCommonAPI(nullptr))
        return e;
    if (SDKErr e = param.GetParamFunc())
        return e;
    text[sizeof text - 1] = '\0';
    SDKErr error = NsSDK::SDKErr_OK;
    // Decoded into a local first, so a text that fails leaves the caller's value as it was.
    long long value = 0;
    if (!Decode(text, &value, &error))
        return error;
    *m_pllValue = value;
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandMovieShutterSpeed::ExecCaps()
{
    CParamForGetCapsStr param(API_CAP, m_hCamera, PROP_MOVIE_SHUTTER_SPEED, KTL_PTP_DATA_TYPE_STR);
    if (SDKErr e = param.InitializeCommonAPI(nullptr))
        return e;
    // The text area is allocated only when values are wanted; a count query passes no buffer. It
    // is freed on every return path.
    std::unique_ptr<char[]> block;
    char* area = nullptr;
    if (m_pllValue != nullptr) {
        block.reset(new (std::nothrow) char[CParamForGetCapsStr::AREA_SIZE]);
        if (!block)
            return NsSDK::SDKErr_CREATEFAILED;
        area = block.get();
    }
    // With a list, *count on entry is its room: no more values are written than it holds.
    const long room = m_pllValue != nullptr ? *m_plCount : 0;
    *m_plCount = 0;
    int count = 0;
    param.GetApiCapsBuffer(area != nullptr ? &area : nullptr, &count);
    SDKErr e = param.GetCapsFunc();
    // The outcome is judged by this helper and not by e alone. If it signals failure while e is
    // OK, a general error is returned so that the failure is not lost.
    if (param.GetCapsFunc_ReturnValue(e) != 0)
        return e != NsSDK::SDKErr_OK ? e : NsSDK::SDKErr_UNKNOWNDEVICE;
    if (m_pllValue == nullptr) {
        *m_plCount = count;
        return NsSDK::SDKErr_OK;
    }
    const long n = std::min<long>(count, room);
    for (long i = 0; i < n; ++i) {
        // Each text sits at a fixed stride of STRING_SIZE bytes, whatever its length.
        char* text = area + CParamForGetCapsStr::STRING_SIZE * i;
        text[CParamForGetCapsStr::STRING_SIZE - 1] = '\0';
        SDKErr error = NsSDK::SDKErr_OK;
        // One text that fails ends the whole query. Values before it are already in the list, but
        // the caller's count is still the 0 set above.
        if (!Decode(text, &m_pllValue[i], &error))
            return error;
    }
    *m_plCount = n;
    return NsSDK::SDKErr_OK;
}
