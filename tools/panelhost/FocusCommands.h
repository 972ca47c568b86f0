#pragma once
// The panel host's commands of the focus panels: picking a focus point in the view, moving the focus area, the
// focus-area mode and the camera's focus area.
#include <string>
#include <vector>

#include "HostCommands.h"
#include "props/DevicePropValue.h"

class KVTCtrlLiveview;

const std::vector<HostCommand>& FocusCommandRows();
// Gives the hub the camera's picture aspect, with which it asks the model's focus grids.
void GiveHubTheCamerasAspect(PanelHostTool& tool, KVTCtrlLiveview& hub);
// The aspect as above, and, unless the host chose one, the camera's AF-point grid as the hub's focus-point grid
// (over which the zoom position ranges too).
void GiveHubTheFocusGrid(PanelHostTool& tool, KVTCtrlLiveview& hub);
// The focus point under the view position (X, Y from the top left) as the hub locates it, the host's grid placed
// first; empty, or why there is none.
std::string ViewFocusPoint(PanelHostTool& tool, long x, long y, FocusAreaRecord* area);
