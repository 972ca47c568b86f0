#include "panels/aids/KVTContainerAssistTool.h"

#include "panels/aids/KVTCtrlGuideline.h"
#include "panels/aids/KVTCtrlOverlaySetting.h"
#include "panels/aids/KVTCtrlWhiteBlackWarn.h"
#include "panels/framework/PanelControlIds.h"

KVTContainerAssistTool::KVTContainerAssistTool() : KVTContainer(PANEL_ID_CONTAINER_ASSIST_TOOL)
{
    // The container takes over each new panel's own reference, so that the children go with it and withdraw their
    // registrations from the hub then.
    AddChild(new KVTCtrlOverlaySetting(), kOverlayEventMask, false);
    AddChild(new KVTCtrlGuideline(), 0, false);
    AddChild(new KVTCtrlWhiteBlackWarn(), 0, false);
}

KVTContainerAssistTool::~KVTContainerAssistTool() = default;
