#pragma once
// The panel host's commands of the focus panels: picking a focus point in the view, moving the focus area, the
// focus-area mode and the camera's focus area.
#include <vector>

#include "HostCommands.h"

const std::vector<HostCommand>& FocusCommandRows();
