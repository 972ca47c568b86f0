// The scene's depth: the subject's distance, as a focus position, depends on the region the focus area lies in, so
// that focusing at two points gives two focus positions. The regions are the thirds of the focus grid around its
// centre: left, centre and right by x, top, middle and bottom by y (focus-area coordinates, 0/0 the centre).
#include <algorithm>

#include "Camera.h"
#include "camsim/VendorCodes.h"

namespace camsim {
namespace {

constexpr std::uint16_t kFocusPosition = 0xD171;
// Added to the subject's focus position (subject-focus) by region: rows top, middle, bottom; columns left, centre,
// right. The centre is the subject itself.
constexpr std::int64_t kRegionDepth[3][3] = {{-150, -100, -50}, {-60, 0, 80}, {40, 120, 200}};

int regionOf(std::int64_t v) { return v < 0 ? 0 : v == 0 ? 1 : 2; }

std::int64_t signedOf(const ptp::PropValue& v)
{
    if (auto* s = std::get_if<std::int64_t>(&v))
        return *s;
    if (auto* u = std::get_if<std::uint64_t>(&v))
        return static_cast<std::int64_t>(*u);
    return 0;
}

}  // namespace

std::int64_t Camera::subjectFocusAtArea() const
{
    std::int64_t x = 0, y = 0;
    if (const auto area = m_props.value(prop::FocusArea)) {
        if (const auto* values = std::get_if<std::vector<std::int64_t>>(&*area); values && values->size() >= 2) {
            x = (*values)[0];
            y = (*values)[1];
        }
    }
    std::int64_t target = m_subjectFocus + kRegionDepth[regionOf(y)][regionOf(x)];
    if (const ptp::DevicePropDesc* d = m_props.find(kFocusPosition))
        target = std::clamp(target, signedOf(d->minimum), signedOf(d->maximum));
    return target;
}

void Camera::finishFocusRun()
{
    if (!m_focusTravelling || m_afLock)
        return;
    // The travelling run arrives now; its scheduled arrival finds nothing left to do.
    m_focusTravelling = false;
    m_props.setLocal(kFocusPosition, std::uint64_t(subjectFocusAtArea()));
}

}  // namespace camsim
