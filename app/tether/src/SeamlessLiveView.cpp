#include "tether/SeamlessLiveView.h"

SeamlessLiveViewCorrections CorrectionsFor(const CameraConditionBlock& block, bool liveViewRunning, bool forceEqualZoom,
                                           std::int64_t wantedLiveViewSize, bool retrySize)
{
    SeamlessLiveViewCorrections fix;
    if (liveViewRunning) {
        fix.resetZoom = block.throughImageZoom.result == 0 && block.throughImageZoom.value != 1 && forceEqualZoom;
        fix.standardMFAssist = block.mfAssistMode.result == 0 && block.mfAssistMode.value != 1;
    }
    fix.checkLiveViewSize = retrySize || (block.liveViewImageSize.result == 0 &&
                                          block.liveViewImageSize.value != wantedLiveViewSize);
    return fix;
}
