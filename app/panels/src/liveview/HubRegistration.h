#pragma once
// A panel's registration with the process-wide live-view hub, withdrawn when the panel goes: only while the hub
// still holds that very panel (another may have registered in its place), and without making a hub.
#include "panels/liveview/KVTCtrlLiveview.h"

namespace liveview {

template <typename Registered>
void WithdrawFromHub(const KVTBase* panel, Registered* (KVTCtrlLiveview::*registered)() const,
                     void (KVTCtrlLiveview::*registration)(Registered*))
{
    KVTCtrlLiveview* hub = KVTCtrlLiveview::Current();
    if (hub && (hub->*registered)() == panel)
        (hub->*registration)(nullptr);
}

}  // namespace liveview
