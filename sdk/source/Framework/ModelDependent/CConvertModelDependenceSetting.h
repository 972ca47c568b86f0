#pragma once
// The source of value-conversion tables for the parameter objects: API values that differ from the camera's own.
// The only table is the release-mode conversion of RSDK_CapRelease.
#include "Framework/Common/CCommonAPI.h"

class CConvertModelDependenceSetting {
public:
    static constexpr int API_CAP_RELEASE = 0x1111;
    static constexpr int RELEASE_ROWS = 3;

    struct ApiCodeConvert {
        int apiCode;
        int index;
        int rows;
        const CCommonAPI::PARAM_CONV* table;
    };

    virtual ~CConvertModelDependenceSetting() = default;

    static CConvertModelDependenceSetting* CreateInstance();
    static CConvertModelDependenceSetting* GetInstance();
    static void DeleteInstance();
    // The table of an API code and index, *rows its row count (untouched when there is none); NULL when none.
    static const CCommonAPI::PARAM_CONV* GetConvertTbl(int apiCode, int index, int* rows);
    static int GetConvertTblCount(int apiCode, int index);

    static const CCommonAPI::PARAM_CONV m_tblRelease[RELEASE_ROWS];
    static const ApiCodeConvert m_ApiCodeConvertTbl[1];
};
