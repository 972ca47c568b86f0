#pragma once
// The panel behind a tether window's title bar: the title text (maker, model and the kind of link), the priority
// mode last established, and the whole switch between camera priority and PC priority with what must happen around
// it (live view, the focus mode, the force mode and the busy codes).
#include <string>

#include "panels/framework/KVTController.h"

// Raised through the camera session once the computer holds priority.
constexpr long NOTIFY_PC_PRIORITY_SET = 8207;

class PANELS_API KVTCtrlTitlePain : public KVTController {
public:
    KVTCtrlTitlePain();

    void OnNotify(std::uint64_t code, std::uint64_t param) override;
    void Enable() override;
    // Reports only: the title pane never counts as disabled.
    void Disable() override;
    void CollectMonitorProperties(PropKeyList& watched) override;

    std::string GetTitleText();
    // The title of that maker, model and interface text ("USB", "IP", "ETHER").
    static std::string TitleTextOf(const std::string& manufacturer, const std::string& model,
                                   const std::string& interfaceText);
    // 0 on success, else the failing step's result; 101 and (with notify) 105 and 106 are sent in every case.
    long ChangePriorityMode(long mode, bool notify, bool applyToCamera);
    long GetPriorityMode() const { return static_cast<long>(m_lPriorityMode); }
    long GetBridgePriorityMode();
    void GetDeviceInfo(RSDK_DeviceInformation* out);
    bool IsCameraConnected();
    long GetBufferCapacity(long* shootable, long* total);
    long GetBufferCount();

protected:
    ~KVTCtrlTitlePain() override = default;

private:
    long SwitchToPC(bool seamless);
    long SwitchToCamera(long mode, bool seamless, bool applyToCamera);

    std::int64_t m_lPriorityMode = 1;
};
