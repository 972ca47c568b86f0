#pragma once
// The panel host's commands of the sequence panels: the time-lapse settings, exposure and focus bracketing, the
// focus range picked on the live view, and the state of the sequence.
#include <vector>

#include "HostCommands.h"

const std::vector<HostCommand>& SequenceCommandRows();
