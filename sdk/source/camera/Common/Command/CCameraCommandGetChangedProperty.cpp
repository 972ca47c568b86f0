/*
 * Turns the camera's recorded property changes into the caller's record and empties the list
 * behind them. CommandExec holds the list's lock throughout; DevPropListToApiParamList first walks
 * the fixed table, then lets a model module, if there is one, add entries from what is left in the
 * list. Entries from the table therefore come first, in table order and not in the order of the
 * changes.
 */
#include "camera/Common/Command/CCameraCommandGetChangedProperty.h"

#include <cstring>
#include <exception>
#include <memory>

#include "Framework/CPlatformDependent.h"
#include "Framework/ModelDependent/CModelDependentSDK.h"
#include "Framework/ModelDependent/CModelModuleUse.h"
#include "camera/Common/CCameraHandleData.h"
#include "camera/Common/Command/CCameraCommandGetBufferCapacity.h"
#include "camera/Common/Param/CCameraParamExposureBias.h"
#include "camera/Common/Param/CCameraParamExposureTime.h"
#include "camera/Common/Param/CCameraParamFNumber.h"
#include "sdk/RSDKAPI.h"

using NsSDK::SDKErr;

// Rows 0, 2, 3 and 7 convert the camera's value into the units of their export.
const CCameraCommandGetChangedProperty::PropCodeRow CCameraCommandGetChangedProperty::TBL_PROP_CODE_LIST[11] = {
    {0xD20E, 0, 0x1200, &CCameraCommandGetBufferCapacity::DevPropToApiParam},
    {0x500E, 0, 0x1303, nullptr},
    {0x500D, 0, 0x1306, &CCameraParamExposureTime::DevPropToApiParam},
    {0x5010, 0, 0x1309, &CCameraParamExposureBias::DevPropToApiParam},
    {0x500F, 0, 0x1313, nullptr},
    {0xD007, 0, 0x1316, nullptr},
    {0x500B, 0, 0x1319, nullptr},
    {0x5007, 0, 0x1326, &CCameraParamFNumber::DevPropToApiParam},
    {0xD170, 0, 0x1323, nullptr},
    {0xD36D, 0, 0x1044, nullptr},
    {0, 0, 0, nullptr},
};

SDKErr CCameraCommandGetChangedProperty::CheckParameter()
{
    if (m_pRecord == nullptr)
        return NsSDK::SDKErr_INVALIDPARAM;
    // Clears the whole record, so that value slots a row does not fill read as zero.
    m_pPlatformDependent->GetToolMemory()->MemClear(m_pRecord, sizeof *m_pRecord);
    return NsSDK::SDKErr_OK;
}

// Must run with the list's lock held, since it and the converters erase entries. If 0x500E was
// recorded as 1 and later as 3, the record gets one entry with 3; the older entry stays in the
// list and is passed on to the module.
SDKErr CCameraCommandGetChangedProperty::DevPropListToApiParamList(std::vector<PropData>& list)
{
    std::size_t n = 0;
    for (std::size_t row = 0; TBL_PROP_CODE_LIST[row].wDevPropCode != 0; ++row) {
        const PropCodeRow& r = TBL_PROP_CODE_LIST[row];
        std::size_t found = list.size();
        for (std::size_t i = list.size(); i-- > 0;)
            if (list[i].wPropCode == r.wDevPropCode) {
                found = i;
                break;
            }
        // A property without a recorded change takes no slot: n advances only for rows that were
        // reported, so the record has no gaps.
        if (found == list.size())
            continue;
        RSDK_PROPERTY& out = m_pRecord->Property[n];
        out.llApiCode = r.dwApiCode;
        // Bit k of the mask stands for row k: 0x372 has bits 1, 4, 5, 6, 8 and 9 set. When rows
        // are inserted or moved, the mask has to move with them.
        if ((PLAIN_ROWS_MASK & (1u << row)) != 0 || r.convert == nullptr) {
            out.llValue[0] = list[found].lValue;
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(found));
        } else if (SDKErr e = r.convert(m_hCamera, list, &out)) {
            DEBUG_LOG_PRINTF("ApiCode=0x%04X, DevCode=0x%04X, Error=0x%04X", r.dwApiCode, r.wDevPropCode, e);
            return e;
        }
        ++n;
    }
    m_pRecord->wCount = static_cast<std::uint16_t>(n);

    if (const CModelModuleUse module(m_hCamera); module) {
        auto own = std::make_unique<RSDK_CHANGEDPROPERTY>();
        // Zeroed first, so a module that reports nothing adds zero entries.
        std::memset(own.get(), 0, sizeof *own);
        if (long e = module->GetChangedProperty(m_hCamera, &list, own.get()))
            return static_cast<SDKErr>(e);
        // The record holds 200 entries: the module's beyond that are dropped.
        const std::size_t room = RSDK_CHANGEDPROPERTY_MAX - n;
        const std::size_t added = std::min<std::size_t>(own->wCount, room);
        std::memcpy(&m_pRecord->Property[n], own->Property, added * sizeof(RSDK_PROPERTY));
        m_pRecord->wCount = static_cast<std::uint16_t>(n + added);
    }
    return NsSDK::SDKErr_OK;
}

SDKErr CCameraCommandGetChangedProperty::CommandExec(CSDKAPI&, CPTPCommand&)
{
    CCameraHandleData* data = CCameraHandleData::GetCameraHandleData(m_hCamera);
    if (data == nullptr)
        return NsSDK::SDKErr_NOHANDLE;
    CCameraPropertyList& list = data->PropertyList();
    if (SDKErr e = list.EnterCriticalSection())
        return e;
    SDKErr result;
    // Errors may arrive as exceptions as well as return values. Both kinds caught here become a
    // result code, so that the lock is still released below.
    try {
        result = DevPropListToApiParamList(list.GetPropDataList());
        if (result == NsSDK::SDKErr_OK)
            list.GetPropDataList().clear();
    } catch (SDKErr e) {
        result = e;
    } catch (const std::exception&) {
        result = NsSDK::SDKErr_UNKNOWNDEVICE;
    }
    // A count of 0 hides entries already filled in before the failure. The list was not cleared in
    // that case, so the changes not yet taken out remain for the next call.
    if (result != NsSDK::SDKErr_OK)
        m_pRecord->wCount = 0;
    list.LeaveCriticalSection();
    return result;
}
