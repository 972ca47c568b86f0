/*
 * Turns the two forms of release code into one ReleaseAction, so that callers can handle both
 * alike. Each decoder splits its code into an action and a sub-mode and looks them up; under
 * action 0 the sub-mode alone decides. A combination without an entry gives nullopt.
 */
#include "ReleaseFunction.h"

namespace camsim {
namespace {

std::optional<ReleaseAction> decodeMode(std::uint32_t m)
{
    // The short form has 16 bits; a larger value is refused rather than cut down to a code that
    // might be valid.
    if (m > 0xFFFF)
        return std::nullopt;
    const std::uint32_t high = m & 0xFF00, low = m & 0xFF;
    switch (high) {
    case 0x0000:
        switch (low) {
        case 0: return ReleaseAction::None;
        case 4: return ReleaseAction::Cancel;
        case 8:
        case 12: return ReleaseAction::BulbEnd;
        case 1: return ReleaseAction::UnlockAf;
        case 2: return ReleaseAction::UnlockAe;
        case 0x40: return ReleaseAction::UnlockThird;
        case 0x10:
        case 0x20: return ReleaseAction::FocusEnd;
        case 5:
        case 6:
        case 14:
        case 0x80: return ReleaseAction::Other;
        default: return std::nullopt;
        }
    case 0x0100:  // full press with a half press first
    // The low byte is not looked at: 0x0100 and 0x0305 both capture.
    case 0x0300: return ReleaseAction::FullPress;
    // This action takes no sub-mode: 0x0200 is a half press, 0x0201 is unknown.
    case 0x0200: return low == 0 ? std::optional(ReleaseAction::HalfPress) : std::nullopt;
    case 0x0500: return low == 0 ? std::optional(ReleaseAction::BulbStart) : std::nullopt;
    case 0x8000: return low == 0 ? std::optional(ReleaseAction::CustomWb) : std::nullopt;
    case 0xA000: return low == 0 ? std::optional(ReleaseAction::Autofocus) : std::nullopt;
    case 0x9300: return ReleaseAction::Autofocus;  // a half-press kind whose focus the host watches
    // Here a low byte still gives a known code: 0x9000 locks the exposure, 0x9001 is Other.
    case 0x9000: return low == 0 ? ReleaseAction::LockAe : ReleaseAction::Other;
    case 0x9100: return low == 0 ? ReleaseAction::LockAf : ReleaseAction::Other;
    case 0x9200: return low == 0 ? ReleaseAction::LockThird : ReleaseAction::Other;
    case 0x0800:
    case 0x4000: return ReleaseAction::Other;
    default: return std::nullopt;
    }
}

std::optional<ReleaseAction> decodeModeEx(std::uint32_t m)
{
    // 0x00020005 splits into action 0x00020000 and sub-mode 5, and full presses ignore the
    // sub-mode.
    const std::uint32_t action = m & 0xFFFF0000, sub = m & 0xFFFF;
    switch (action) {
    case 0:
        switch (sub) {
        case 0: return ReleaseAction::None;
        case 1: return ReleaseAction::Cancel;
        case 2: return ReleaseAction::FullPressOff;
        case 3: return ReleaseAction::BulbEnd;
        case 4:
        case 8:
        case 0x10:
        case 0x100:
        case 0x200:
        case 0x400:
        case 0x800:
        case 0x1000: return ReleaseAction::Other;
        default: return std::nullopt;
        }
    // As in the short form, a half press with a sub-mode is refused.
    case 0x00010000: return sub == 0 ? std::optional(ReleaseAction::HalfPress) : std::nullopt;
    case 0x00020000:
    case 0x00030000: return ReleaseAction::FullPress;
    case 0x00080000: return sub == 0 ? std::optional(ReleaseAction::CustomWb) : std::nullopt;
    case 0x01000000: return sub == 0 ? std::optional(ReleaseAction::Autofocus) : std::nullopt;
    case 0x08000000: return ReleaseAction::Autofocus;
    case 0x00040000:
    case 0x02000000:
    case 0x04000000:
    case 0x10000000: return ReleaseAction::Other;
    default: return std::nullopt;
    }
}

}  // namespace

std::optional<ReleaseAction> decodeRelease(bool extended, std::uint32_t code)
{
    return extended ? decodeModeEx(code) : decodeMode(code);
}

}  // namespace camsim
