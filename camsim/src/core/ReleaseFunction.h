#pragma once
// The capture functions the host writes to the release-mode properties before InitiateCapture: 16-bit codes in
// 0xD208 (action in bits 8-15, sub-mode in the low byte) and 32-bit codes in 0xD039 (action in bits 16-31,
// sub-mode in bits 0-15).
#include <cstdint>
#include <optional>

namespace camsim {

enum class ReleaseAction {
    None,       // 0: nothing selected
    HalfPress,  // S1: hold the shutter half way and focus
    Autofocus,  // focus without holding the shutter (one-push AF, the AF-watching kinds)
    Cancel,     // let a half press go
    FullPress,  // capture
    BulbStart,  // open a bulb exposure
    BulbEnd,    // close it; the picture follows
    CustomWb,   // measure a custom white balance
    LockAf,     // hold the focus (after focusing), lockAe and lockThird the exposure and the third lock
    LockAe,
    LockThird,
    UnlockAf,  // let the AF lock, the AE lock or the third lock go
    UnlockAe,
    UnlockThird,
    FullPressOff,  // let a full press of the extended release go: an exposure or a burst it opened ends
    FocusEnd,      // the second stage of a focus run: the lens arrives at the subject now
    Other,         // a function the camera accepts and performs without visible effect
};

// nullopt for a code the camera does not know (the write is refused).
std::optional<ReleaseAction> decodeRelease(bool extended, std::uint32_t code);

}  // namespace camsim
