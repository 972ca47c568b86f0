#pragma once
// The panel host's commands of the sequence panels: the time-lapse settings, exposure and focus bracketing, the
// focus range picked on the live view, and the state of the sequence. A sequence is switched on only where it can
// run, and none is switched while one runs; each refusal says why.
#include <string>
#include <vector>

#include "HostCommands.h"

class KVTCtrlCamera;

const std::vector<HostCommand>& SequenceCommandRows();
// The shoot command while the controller has a shooting panel: "ok" once the sequence started, else why not.
std::string ShootSequence(PanelHostTool& tool, KVTCtrlCamera& controller);
