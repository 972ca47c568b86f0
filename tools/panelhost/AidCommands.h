#pragma once
// The panel host's commands for the live-view aids: the histogram, the white/black warning, the overlay, the
// guide lines and the movable cross. Rows of its command table (HostCommands.cpp).
#include <vector>

#include "HostCommands.h"

const std::vector<HostCommand>& AidCommandRows();
