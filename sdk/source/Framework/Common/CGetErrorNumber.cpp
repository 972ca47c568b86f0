#include "Framework/Common/CGetErrorNumber.h"

#include "Framework/Common/CHandleData.h"

std::atomic<std::int32_t> CGetErrorNumber::st_iApiCode{0};
std::atomic<std::int32_t> CGetErrorNumber::st_iErrCode{0};

// Searched in row order; a number that is not listed is SDKErr 25.
const CGetErrorNumber::KTLPTPErrAndSDKErr CGetErrorNumber::KTLPTPErrAndSDKErrTbl[48] = {
    {-2, 15},     {-1, 19},     {0, 0},       {1, 23},      {2, 24},      {3, 25},      {4, 26},      {5, 27},
    {6, 28},      {7, 29},      {8, 30},      {0x12, 31},   {0xFF, 32},   {0x2000, 35}, {0x2002, 36}, {0x2003, 37},
    {0x2004, 38}, {0x2005, 39}, {0x2006, 40}, {0x2007, 41}, {0x2008, 42}, {0x2009, 43}, {0x200A, 44}, {0x200B, 45},
    {0x200C, 46}, {0x200D, 47}, {0x200E, 48}, {0x200F, 49}, {0x2010, 50}, {0x2011, 51}, {0x2012, 52}, {0x2013, 53},
    {0x2014, 54}, {0x2015, 55}, {0x2016, 56}, {0x2017, 57}, {0x2018, 58}, {0x2019, 59}, {0x201A, 60}, {0x201B, 61},
    {0x201C, 62}, {0x201D, 63}, {0x201E, 64}, {0x201F, 65}, {0x2020, 66}, {0xA001, 67}, {0xA002, 68}, {0xA00A, 69},
};

NsSDK::SDKErr CGetErrorNumber::KTLPTPErrToSDKErr(NsKTLPTPLib::KTLPTPErr e)
{
    for (const auto& row : KTLPTPErrAndSDKErrTbl)
        if (row.ktlErr == e)
            return static_cast<NsSDK::SDKErr>(row.sdkErr);
    return NsSDK::SDKErr_TRANSPORT_3;
}

void CGetErrorNumber::SetErrorCode(RSDK_HANDLE h, int apiCode, NsSDK::SDKErr e)
{
    SetErrorNumber(h, apiCode, SDKErrToCameraErr(e));
}

void CGetErrorNumber::SetErrorNumber(RSDK_HANDLE h, int apiCode, int number)
{
    // A handle that is no longer live records process-wide, like a call without a handle.
    // The failed call may be one that never reached the camera's exclusion, and RSDK_GetErrorNumber takes none:
    // the pair is written while the handle is held live.
    if (CHandleData::WithHandleData(h, [&](CHandleData& data) { data.SetErrorNumber(apiCode, number); }))
        return;
    st_iApiCode = apiCode;
    st_iErrCode = number;
}

int CGetErrorNumber::GetErrorNumber(RSDK_HANDLE h, long* apiCode, long* number)
{
    if (apiCode == nullptr && number == nullptr)
        return -1;
    std::int32_t code = st_iApiCode;
    std::int32_t err = st_iErrCode;
    // Called from any thread without an exclusion, while the close thread of a lost camera may delete the handle.
    CHandleData::WithHandleData(h, [&](CHandleData& data) {
        const std::int32_t ownCode = data.m_iLastApiCode;
        const std::int32_t ownErr = data.m_iLastErrorNumber;
        if (ownCode != 0 && ownErr != 0) {
            code = ownCode;
            err = ownErr;
        }
    });
    if (apiCode != nullptr)
        *apiCode = code;
    if (number != nullptr)
        *number = err;
    return 0;
}
