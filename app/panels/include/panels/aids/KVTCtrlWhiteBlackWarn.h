#pragma once
// The white/black warning panel: whether the over- and under-exposure warning is on. It stores, keeps in the
// settings file and announces its state through the live-view hub, which hands the codes on to a shown histogram
// panel, whose host then paints the warning colours or stops. It registers with the hub when made and withdraws
// when it goes.
#include <cstdint>

#include "panels/framework/KVTController.h"

class PANELS_API KVTCtrlWhiteBlackWarn : public KVTController {
public:
    KVTCtrlWhiteBlackWarn();

    // Every code to the host.
    void OnNotify(std::uint64_t code, std::uint64_t param) override;
    void Enable() override;
    void Disable() override;
    void RegisterSettings() override;

    void WhiteBlackWarnOn();
    void WhiteBlackWarnOff();
    bool IsWhiteBlackWarn() const { return m_isWhiteBlackWarn != 0; }

protected:
    ~KVTCtrlWhiteBlackWarn() override;

private:
    std::uint8_t m_isWhiteBlackWarn = 0;
};
