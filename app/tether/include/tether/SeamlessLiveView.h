#pragma once
// What a round of following the camera's settings puts right on a camera that keeps live view running while its
// properties change: a through-image zoom left on while zooms must stay equal, an MF assist left on, and a
// live-view image size other than the one the session wants.
#include <cstdint>

#include "session/CameraConditionBlock.h"

struct SeamlessLiveViewCorrections {
    bool resetZoom = false;          // set the through-image zoom back to 1
    bool standardMFAssist = false;   // put the MF assist back to standard
    bool checkLiveViewSize = false;  // ask for the wanted live-view image size (again)
};

// From the block just read, by its fields; an entry counts only when it was read without error.
SeamlessLiveViewCorrections CorrectionsFor(const CameraConditionBlock& block, bool liveViewRunning, bool forceEqualZoom,
                                           std::int64_t wantedLiveViewSize, bool retrySize);
