#pragma once
// The panel host's live-view commands, rows of its command table (HostCommands.cpp).
#include <string>
#include <vector>

class PanelHostTool;

std::string LiveViewCommand(PanelHostTool& tool, const std::vector<std::string>& args);      // liveview on|off
std::string ZoomCommand(PanelHostTool& tool, const std::vector<std::string>& args);          // zoom PERCENT
std::string ZoomPositionCommand(PanelHostTool& tool, const std::vector<std::string>& args);  // zoom-pos X Y
std::string RotateCommand(PanelHostTool& tool, const std::vector<std::string>& args);        // rotate
std::string ViewSizeCommand(PanelHostTool& tool, const std::vector<std::string>& args);      // view-size W H
std::string GeometryCommand(PanelHostTool& tool, const std::vector<std::string>& args);      // geometry
std::string FrameStatsCommand(PanelHostTool& tool, const std::vector<std::string>& args);    // frame-stats
std::string FrameCommand(PanelHostTool& tool, const std::vector<std::string>& args);         // frame save FILE
