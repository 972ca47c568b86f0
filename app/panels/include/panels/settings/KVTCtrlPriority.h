#pragma once
// A plain priority panel: reads the application priority mode and switches it directly, without the side steps of
// the title pane's switch.
#include "panels/framework/KVTController.h"

class PANELS_API KVTCtrlPriority : public KVTController {
public:
    KVTCtrlPriority();

    // Only 101: the caches are refilled and 101 reported; every other code is dropped.
    void OnNotify(std::uint64_t code, std::uint64_t param) override;

    long GetPriorityMode();
    long SetPCPriority();
    long SetCameraPriority();

protected:
    ~KVTCtrlPriority() override = default;
};
