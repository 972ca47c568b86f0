#include "tether/SeamlessLiveView.h"

SeamlessLiveViewCorrections CorrectionsFor(const CameraConditionBlock& block, bool liveViewRunning, bool forceEqualZoom,
                                           std::int64_t wantedLiveViewSize, bool retrySize)
{
    SeamlessLiveViewCorrections fix;
    if (liveViewRunning) {
        fix.resetZoom = block.throughImageZoom.result == 0 && block.throughImageZoom.value != 1 && forceEqualZoom;
        fix.standardMFAssist = block.mfAssistMode.result == 0 && block.mfAssistMode.value != 1;
    }
    // 0 is no size chosen yet (no view has asked for one): there is nothing to apply, and writing it would stop and
    // restart live view on every round for a value the camera refuses.
    fix.checkLiveViewSize = wantedLiveViewSize > 0 &&
                            (retrySize || (block.liveViewImageSize.result == 0 &&
                                           block.liveViewImageSize.value != wantedLiveViewSize));
    return fix;
}
