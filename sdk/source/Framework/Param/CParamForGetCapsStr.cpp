/*
 * Receives a property's allowed strings in fixed 256-byte slots and copies them to the caller's
 * list. The before-step chooses and clears the receive area, and GetCapsFunc_ReturnValue copies
 * from it and lets it go.
 */
#include "Framework/Param/CParamForGetCapsStr.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Framework/Tool/CToolString.h"

using NsSDK::SDKErr;

SDKErr CParamForGetCapsStr::GetCapsFunc_BeforeGetParam()
{
    if (m_piCount == nullptr)
        return NsSDK::SDKErr_INVALIDPARAM;
    if (*m_piCount < 0 && m_ppList != nullptr)
        return NsSDK::SDKErr_OUTOFRANGE;
    // Here the first list pointer must lead to one block of at least 700 * 256 = 179200 bytes,
    // since the clearing below covers all of it whatever *m_piCount says.
    if (GetApiNumber() == API_CAP_MOVIE_SHUTTER_SPEED && m_ppList != nullptr) {
        m_pReceive = *m_ppList;
    } else {
        m_pOwned.reset(new (std::nothrow) char[AREA_SIZE]);
        if (!m_pOwned)
            return NsSDK::SDKErr_CREATEFAILED;
        m_pReceive = m_pOwned.get();
    }
    if (m_pReceive == nullptr)
        return NsSDK::SDKErr_INVALIDPARAM;
    std::memset(m_pReceive, 0, AREA_SIZE);
    m_dwReceivedCount = RECEIVE_CAPACITY;
    return NsSDK::SDKErr_OK;
}

int CParamForGetCapsStr::GetCapsFunc_ReturnValue(SDKErr e)
{
    // A count above 700 would make the copy read past the receive area.
    if (e == NsSDK::SDKErr_OK && m_dwReceivedCount > RECEIVE_CAPACITY)
        e = NsSDK::SDKErr_UNKNOWNDEVICE;
    if (e == NsSDK::SDKErr_OK) {
        if (m_ppList == nullptr || GetApiNumber() == API_CAP_MOVIE_SHUTTER_SPEED) {
            *m_piCount = static_cast<int>(m_dwReceivedCount);
        } else {
            // Empties the slots up to the caller's capacity before the count is lowered, so
            // entries beyond the last received string read as empty.
            for (int i = 0; i < *m_piCount; ++i)
                m_ppList[i][0] = '\0';
            *m_piCount = std::min(*m_piCount, static_cast<int>(m_dwReceivedCount));
            CToolString tool;
            for (int i = 0; i < *m_piCount; ++i) {
                // The transport terminates each slot; the copy stops at the slot's end all the same.
                char slot[STRING_SIZE + 1] = {};
                // Slot 2 starts at byte 512; the extra zero byte ends a string that fills its
                // slot.
                std::memcpy(slot, m_pReceive + STRING_SIZE * i, STRING_SIZE);
                tool.StrCopy(m_ppList[i], STRING_SIZE, slot);
            }
        }
    }
    // Reached on errors too, so the heap area does not outlast the call.
    m_pOwned.reset();
    m_pReceive = nullptr;
    return SdkApiReturnValue(e);
}
