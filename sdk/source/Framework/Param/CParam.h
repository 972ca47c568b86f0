#pragma once
// The shared part of every parameter object: the property code and data type of one camera property. The role
// classes derive from it virtually, so an object that combines roles holds one property.
#include "Framework/CSDKAPI.h"
#include "Framework/Common/CCommonAPI.h"
#include "Framework/Common/KTLInterface.h"

class CParam : public CCommonAPI {
public:
    CParam(int apiCode, RSDK_HANDLE hCamera, unsigned short propCode, KTL_PTP_DATA_TYPE dataType)
        : CCommonAPI(apiCode, hCamera), m_wPropCode(propCode), m_eDataType(dataType)
    {
    }

    unsigned short GetPropCode() const { return m_wPropCode; }
    KTL_PTP_DATA_TYPE GetDataType() const { return m_eDataType; }
    KTL_PTP_PROP_GET_SET GetGetSet() const { return m_eGetSet; }

    // "r:g:b" and "x,y,size": three decimal fields, each kept as its low 16 bits.
    bool ConvertRGBGainStrToInt(const char* text, int* r, int* g, int* b);
    bool ConvertFocusAreaStrToInt(const char* text, int* x, int* y, int* size);

protected:
    // The first steps of every role: the handle check, the role's before-step, then the serving instance. A
    // failure is raised.
    template <class BeforeStep>
    CSDKAPI& BeginRole(BeforeStep before)
    {
        if (NsSDK::SDKErr e = CheckCameraHandle())
            throw e;
        if (NsSDK::SDKErr e = before())
            throw e;
        CSDKAPI* instance = CSDKAPI::GetInstance(m_hCamera, true);
        if (instance == nullptr)
            throw NsSDK::SDKErr_NOTFOUND;
        return *instance;
    }
    // The conversion table of this object's API code (index 0), or NULL with rows 0.
    const PARAM_CONV* ConvertTable(int index, int* rows);

    unsigned short m_wPropCode;
    KTL_PTP_DATA_TYPE m_eDataType;
    KTL_PTP_PROP_GET_SET m_eGetSet = static_cast<KTL_PTP_PROP_GET_SET>(1);
};
