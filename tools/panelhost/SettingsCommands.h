#pragma once
// The panel host's commands of the settings and status panels: card format and reset, the camera clock, the
// settings backup and restore, the title and priority, the image texts, battery and media.
#include <vector>

#include "HostCommands.h"

const std::vector<HostCommand>& SettingsHostCommands();
