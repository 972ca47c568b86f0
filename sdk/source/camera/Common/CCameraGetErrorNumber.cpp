/*
 * Turns an SDK error into the number recorded for a handle and an API call. SetErrorCode chooses
 * the way: some errors are looked up in the fixed table, the others make it read the camera's
 * error status and map that. It ends by writing 0 to the same property, so the read has to come
 * before the reset.
 */
#include "camera/Common/CCameraGetErrorNumber.h"

#include <new>

#include "Framework/Param/CParamForGetInt.h"
#include "Framework/Param/CParamForSetInt.h"

using NsSDK::SDKErr;

// One row for each SDK error 0 to 75, searched in row order; an error that is not listed gives 0.
const CCameraGetErrorNumber::SDKErrAndCameraErr CCameraGetErrorNumber::SDKErrAndCameraErrTbl[76] = {
    {0, 0},       {1, 0x1001},  {2, 0x1001},  {3, 0x1002},  {4, 0x1002},  {5, 0x1002},  {6, 0x1003},  {7, 0x9001},
    {8, 0x1002},  {9, 0x1001},  {10, 0x1008}, {11, 0x1007}, {12, 0x2004}, {13, 0x2005}, {14, 0x2003}, {15, 0x1004},
    {16, 0x9002}, {17, 0},      {18, 0x1005}, {19, 0x1005}, {20, 0x1006}, {21, 0x9100}, {22, 0x9001}, {23, 0x9002},
    {24, 0x9001}, {25, 0x2001}, {26, 0x2002}, {27, 0x9001}, {28, 0x9001}, {29, 0x1001}, {30, 0x1011}, {31, 0x9001},
    {32, 0x9001}, {33, 0x9100}, {34, 0x9100}, {35, 0x9001}, {36, 0x9001}, {37, 0x9001}, {38, 0x9001}, {39, 0x1005},
    {40, 0x9001}, {41, 0x9001}, {42, 0x9001}, {43, 0x9001}, {44, 0x9001}, {45, 0x9001}, {46, 0x1009}, {47, 0x9001},
    {48, 0x9001}, {49, 0x9001}, {50, 0x9001}, {51, 0x9001}, {52, 0x9001}, {53, 0x9001}, {54, 0x9001}, {55, 0x9001},
    {56, 0x9001}, {57, 0x9001}, {58, 0x9001}, {59, 0x1006}, {60, 0x9001}, {61, 0x9001}, {62, 0x2003}, {63, 0x9001},
    {64, 0x9001}, {65, 0x9001}, {66, 0x9001}, {67, 0x1016}, {68, 0x1017}, {69, 0x9001}, {70, 0x1010}, {71, 0x3001},
    {72, 0x1012}, {73, 0x1013}, {74, 0x1014}, {75, 0x1015},
};

CGetErrorNumber* CCameraGetErrorNumber::Clone()
{
    // Gives null when memory runs out. The constructor does not take the PTP command, so it is
    // handed over separately.
    auto* copy = new (std::nothrow) CCameraGetErrorNumber(m_iApiCode, m_hCamera);
    if (copy != nullptr)
        copy->SetPTPCommand(m_pPTPCommand);
    return copy;
}

int CCameraGetErrorNumber::SDKErrToCameraErr(SDKErr e)
{
    for (const auto& row : SDKErrAndCameraErrTbl)
        if (row.sdkErr == e)
            return row.number;
    return 0;
}

bool CCameraGetErrorNumber::IsTableConverted(SDKErr e)
{
    // Having a row in the table is not enough: 34 is converted by it, while 35 has the row 0x9001
    // and still leads to a status read.
    int v = e;
    return (v >= 1 && v <= 34) || v == 39 || v == 46 || v == 59 || v == 62 || v == 67 || v == 68 ||
           (v >= 70 && v <= 75);
}

int CCameraGetErrorNumber::ErrorStatusToNumber(long status)
{
    switch (status) {
    case 1: return 0x1002;
    case 2: return 0x2003;
    case 3: return 0x1005;
    case 4: return 0x1006;
    case 5: return 0x1010;
    case 6: return 0x1009;
    case 7:
    case 8:
    case 9:
    case 10: return 0x3001;
    // Any status outside 1 to 10 ends here, 0 included.
    default: return 0x9100;
    }
}

void CCameraGetErrorNumber::SetErrorCode(RSDK_HANDLE h, int apiCode, SDKErr e)
{
    if (IsTableConverted(e))
        SetErrorNumber(h, apiCode, SDKErrToCameraErr(e));
    else
        GetDevicePropertyErrorStatus(h, apiCode);
    // With a null handle the number is still recorded, but there is no camera whose status could
    // be reset.
    if (h == nullptr)
        return;
    // The camera's error status is reset after every recorded failure on a handle; a failed reset is ignored.
    CParamForSetInt reset(apiCode, h, PROP_ERROR_STATUS, KTL_PTP_DATA_TYPE_UINT16);
    reset.SetApiParam(0);
    if (reset.InitializeCommonAPI(nullptr) == NsSDK::SDKErr_OK)
        reset.SetParamFunc();
}

void CCameraGetErrorNumber::GetDevicePropertyErrorStatus(RSDK_HANDLE h, int apiCode)
{
    long status = 0;
    CParamForGetInt read(apiCode, h, PROP_ERROR_STATUS, KTL_PTP_DATA_TYPE_UINT16);
    read.GetApiParam(&status);
    SDKErr r = read.InitializeCommonAPI(nullptr);
    if (r == NsSDK::SDKErr_OK)
        r = read.GetParamFunc();
    // A failed read is numbered straight from the table and not through SetErrorCode, so it cannot
    // start another read. This is where the rows for errors outside IsTableConverted are used.
    int number = r == NsSDK::SDKErr_OK ? ErrorStatusToNumber(status) : SDKErrToCameraErr(r);
    SetErrorNumber(h, apiCode, number);
}
