#pragma once
// The movie shutter speed 0xD241, a text of two decimal numbers "a,b", carried to the caller as one 64-bit
// value: a * 100 in the high 32 bits, b * 100 in the low 32 bits, each rounded half away from zero.
#include <cstdint>

#include "Framework/Command/CCommand.h"

class CCameraCommandMovieShutterSpeed : public CCommand {
public:
    enum : int { API_CAP = 0x1340, API_SET = 0x1341, API_GET = 0x1342 };
    static constexpr unsigned short PROP_MOVIE_SHUTTER_SPEED = 0xD241;

    CCameraCommandMovieShutterSpeed(int apiCode, RSDK_HANDLE hCamera) : CCommand(apiCode, hCamera) {}

    void SetParam(long* count, long long* values, long long value)
    {
        m_plCount = count;
        m_pllValue = values;
        m_llValue = value;
    }

    NsSDK::SDKErr CheckParameter() override;
    NsSDK::SDKErr CommandExec(CSDKAPI& instance, CPTPCommand& ptp) override;

    static double MovieShutterSpeedRound(double value);
    // The 64-bit value of a camera text; false when it has no two numeric fields.
    static bool Decode(const char* text, long long* value, NsSDK::SDKErr* error);
    // The camera text of a 64-bit value (size bytes at text).
    static void Encode(long long value, char* text, unsigned int size);

private:
    NsSDK::SDKErr ExecCaps();
    NsSDK::SDKErr ExecSet();
    NsSDK::SDKErr ExecGet();

    long* m_plCount = nullptr;
    long long* m_pllValue = nullptr;
    long long m_llValue = 0;
};
