#pragma once
// The panel host's commands of the camera-operation controller and of the property families (PropertyFamilies.h).
#include <vector>

#include "HostCommands.h"

const std::vector<HostCommand>& ControllerHostCommands();
