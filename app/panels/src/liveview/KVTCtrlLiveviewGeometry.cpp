// The live-view hub's picture and focus-area geometry: the questions about the camera's picture that the model's
// geometry tables answer (image size, live-view frame and black belts, where the picture lies in a view, the zoom
// range in focus-area units, the focus-point grid's bounds, the view-angle scale), each asked of the camera session
// as a derived property with the table row's selectors as its request parameters.
#include <algorithm>
#include <cmath>

#include "liveview/LiveViewSupport.h"
#include "panels/liveview/KVTCtrlLiveview.h"
#include "panels/liveview/KVTCtrlLiveviewNav.h"
#include "platform/SectionGuard.h"
#include "props/PropValueCodes.h"
#include "session/CKVCamera.h"

namespace {

// GetBlackBelts asks for this code in place of the image size given, while the sports finder is on
// and the view is unzoomed.
constexpr long kSportsFinderImageSize = 7;
constexpr double kValidateOne = 10000000.0;  // ValidateAFArea's fixed point: 1.0
constexpr double kViewAngleOne = 1000000.0;  // ViveAngleRatio's fixed point: 1 %

}  // namespace

// Decides throughout the geometry whether grid bounds come from the model's answer or from the
// hub's own columns and rows.
bool KVTCtrlLiveview::NavigatorShowsCameraZoom() const
{
    // Without a navigator nothing shows a camera-side zoom.
    return m_pLiveviewNavPanel && m_pLiveviewNavPanel->GetCameraZoomDisplay();
}

// Finds the size used as the last selector of the AFAreaPoint rows. AF modes other than single and
// zone have no size list here and use 1.
long KVTCtrlLiveview::FirstFocusSize(long afMode)
{
    if (afMode != kAFModeSingle && afMode != kAFModeZone)
        return 1;
    LiveViewFocusSettingRole* focus = FocusSetting();
    if (focus && focus->GetFocusSizeCount(afMode) >= 1)
        return focus->GetFocusSizeValue(afMode, 1);
    // The focus-setting panel reads the model's focus sizes only while it is shown. The geometry rows are keyed
    // by the model's own first size, which is not 1 on every model (some count from 0): without the panel's
    // list the hub takes the model's.
    SectionGuard hold(m_csDescCache);
    // The lock is held until the value has been copied out, since the description belongs to the
    // cache. A missing or empty list gives 1.
    const DevicePropDesc* sizes = FindPropDesc(afMode == kAFModeSingle ? "FocusSizeSingle" : "FocusSizeZone");
    return sizes && !sizes->m_vecValues.empty() ? sizes->m_vecValues.front() : 1;
}

// The camera must be set. The focus state is read first, so that the mode and point count are not
// mere defaults.
long KVTCtrlLiveview::NumberFocusPointForState()
{
    ReadFocusStateOnce();
    return m_pCamera->m_afMode == kAFModeSingle ? static_cast<long>(m_pCamera->m_afNumberFocusPoint)
                                                : m_pCamera->GetNumberFocusPointSmall();
}

// Gives the aspect selectors for a table request. The unzoomed sports finder counts as 3:2
// whatever the hub's aspect says. Both outputs must be valid pointers.
void KVTCtrlLiveview::AspectForRequest(long* x, long* y)
{
    if (m_pCamera && m_pCamera->IsSportsFinderModeOn() && m_nZoom == kZoomUnzoomed) {
        *x = 3;
        *y = 2;
        return;
    }
    *x = liveview::TruncToLong(m_fAspectX);
    *y = liveview::TruncToLong(m_fAspectY);
}

// 0 is a real answer, given for a common model without asking the camera; -1 alone means unknown,
// and callers test for exactly that.
long KVTCtrlLiveview::GetImageSizeCode()
{
    if (!m_pCamera)
        return -1;
    if (m_pCamera->IsCommonModel())
        return 0;
    long code = -1;
    return ReadLong("ImageSize", &code) ? code : -1;
}

// The row's selectors depend on the camera: p1 and p2 without seamless live view, p3 added with
// it, and p4 as well where the digital teleconverter is supported. When the query is not answered
// the outputs keep their values.
bool KVTCtrlLiveview::GetZoomAFAreaRange(long* rangeX, long* rangeY, long p1, long p2, long p3, long p4)
{
    if (!m_pCamera)
        return false;
    std::map<std::string, long> answer;
    bool answered = false;
    if (!m_pCamera->IsLiveviewSeamlessSupport())
        answered = ReadMap("ZoomAFAreaRange", {p1, p2}, &answer);
    else if (!m_pCamera->IsDigitalTeleconverterSupport())
        answered = ReadMap("ZoomAFAreaRange", {p1, p2, p3}, &answer);
    else
        answered = ReadMap("ZoomAFAreaRange", {p1, p2, p3, p4}, &answer);
    if (!answered)
        return false;
    if (rangeX)
        *rangeX = answer["AFAREA_RANGE_X"];
    if (rangeY)
        *rangeY = answer["AFAREA_RANGE_Y"];
    return true;
}

// The outputs are also the inputs: they keep the caller's values when the range can't be read. The
// range has to be answered even when the hub's own grid is then given in its place.
void KVTCtrlLiveview::GetZoomAreaSize(long imageSize, long zoom, long* width, long* height)
{
    if (!m_pCamera || !width || !height)
        return;
    long rangeX = *width, rangeY = *height;
    if (!GetZoomAFAreaRange(&rangeX, &rangeY, imageSize, zoom, static_cast<long>(m_pCamera->m_afNumberFocusPoint),
                            static_cast<long>(m_pCamera->m_digitalTeleconverter)))
        return;
    if (NavigatorShowsCameraZoom()) {
        *width = rangeX;
        *height = rangeY;
    } else {
        *width = std::max(m_nFocusGridColumns, 0);
        *height = std::max(m_nFocusGridRows, 0);
    }
}

// Integer division leaves the centre point out of the half: 15 columns give -7 to 7. An unset grid
// of -1 divides to 0, which leaves just the centre.
int KVTCtrlLiveview::GetFocusGridMaxX() const { return m_nFocusGridColumns / 2; }
int KVTCtrlLiveview::GetFocusGridMinX() const { return -(m_nFocusGridColumns / 2); }
int KVTCtrlLiveview::GetFocusGridMaxY() const { return m_nFocusGridRows / 2; }
int KVTCtrlLiveview::GetFocusGridMinY() const { return -(m_nFocusGridRows / 2); }

// Checks a point against the grid of the current state or, for singlePoint, against the large grid
// in single-point AF. Nothing is moved; the Clamp methods do that.
bool KVTCtrlLiveview::IsFocusPointInGrid(const FocusAreaRecord* area, bool singlePoint)
{
    if (!area || !m_pCamera)
        return false;
    long numberFocusPoint = NumberFocusPointForState();
    // With seamless live view the session's AF mode counts, otherwise the hub's own.
    long afMode = m_pCamera->IsLiveviewSeamlessSupport() ? static_cast<long>(m_pCamera->m_afMode) : m_lAFMode;
    if (singlePoint) {
        numberFocusPoint = m_pCamera->GetNumberFocusPointLarge();
        afMode = kAFModeSingle;
    }
    long aspectX = 0, aspectY = 0;
    AspectForRequest(&aspectX, &aspectY);
    std::map<std::string, long> answer;
    // If the grid can't be read the bounds stay 0, and just the centre point counts as inside.
    long maxX = 0, maxY = 0;
    if (ReadMap("AFAreaPoint", {numberFocusPoint, afMode, aspectX, aspectY, FirstFocusSize(afMode)}, &answer)) {
        maxX = answer["AFAREA_POINT_X"] / 2;
        maxY = answer["AFAREA_POINT_Y"] / 2;
    }
    const std::int64_t x = area->value[0], y = area->value[1];
    return -maxX <= x && x <= maxX && -maxY <= y && y <= maxY;
}

// Pulls a point into the single-point grid. A null x or y skips that axis, so one can be clamped
// alone.
void KVTCtrlLiveview::ClampSinglePointFocusPoint(long* x, long* y)
{
    if (!m_pCamera)
        return;
    long aspectX = 0, aspectY = 0;
    AspectForRequest(&aspectX, &aspectY);
    std::map<std::string, long> answer;
    // An unanswered query leaves both bounds at 0 and so sends the point to the centre.
    long maxX = 0, maxY = 0;
    if (ReadMap("AFAreaPoint",
                {static_cast<long>(m_pCamera->m_afNumberFocusPoint), kAFModeSingle, aspectX, aspectY,
                 FirstFocusSize(kAFModeSingle)},
                &answer)) {
        // The hub's grid is used only after the model has answered, even though the answer's
        // numbers are then ignored.
        if (NavigatorShowsCameraZoom()) {
            maxX = answer["AFAREA_POINT_X"] / 2;
            maxY = answer["AFAREA_POINT_Y"] / 2;
        } else {
            maxX = m_nFocusGridColumns / 2;
            maxY = m_nFocusGridRows / 2;
        }
    }
    // An unset grid (-1) bounds nothing but the centre.
    maxX = std::max(maxX, 0L);
    // std::clamp requires its lower bound not to exceed the upper one; a negative maximum would
    // swap them.
    maxY = std::max(maxY, 0L);
    if (x)
        *x = std::clamp(*x, -maxX, maxX);
    if (y)
        *y = std::clamp(*y, -maxY, maxY);
}

// Leaves the point as it was when the AF-area role, an output or the camera is missing, or when
// the model gives no bounds.
void KVTCtrlLiveview::ClampZoneFocusPoint(long* x, long* y, long focusSize)
{
    LiveViewAFAreaRole* afArea = AFArea();
    if (!afArea || !x || !y || !m_pCamera)
        return;
    float aspectX = 0, aspectY = 0;
    // The aspect comes from the AF-area role, not from the hub as in AspectForRequest, but the
    // same 3:2 rule for the unzoomed sports finder follows.
    afArea->GetAspectRatio(&aspectX, &aspectY);
    if (m_pCamera->IsSportsFinderModeOn() && m_nZoom == kZoomUnzoomed) {
        aspectX = 3;
        aspectY = 2;
    }
    LiveViewAFAreaRange range;
    if (!NavigatorShowsCameraZoom()) {
        // The hub's own grid, halved around the centre: 15 columns allow -7 to 7.
        range.maxX = m_nFocusGridColumns / 2;
        range.minX = -range.maxX;
        range.maxY = m_nFocusGridRows / 2;
        range.minY = -range.maxY;
    } else {
        const long ax = liveview::TruncToLong(aspectX), ay = liveview::TruncToLong(aspectY);
        // A custom focus area has bounds that depend on its size; the other zone sizes take the
        // range of the small grid.
        const bool answered = m_pCamera->IsFocusAreaCustomSupport() && m_pCamera->IsFocusAreaCustomMode(focusSize)
                                  ? afArea->GetFocusAreaBounds(focusSize, ax, ay, &range)
                                  : afArea->GetAFAreaPointRange(m_pCamera->GetNumberFocusPointSmall(), kAFModeZone, ax,
                                                                ay, focusSize, &range);
        if (!answered)
            return;
    }
    afArea->ClampAFAreaPoint(x, y, focusSize, range);
}

// Reads the frame size and the belts around the picture for one pair of image size and live-view
// size. Without an answer the outputs keep their values, so callers set their defaults first.
void KVTCtrlLiveview::GetBlackBelts(long imageSize, long liveViewSize, long* frameWidth, long* frameHeight, long* left,
                                    long* right, long* top, long* bottom)
{
    if (m_pCamera && m_pCamera->IsSportsFinderModeOn() && m_nZoom == kZoomUnzoomed)
        imageSize = kSportsFinderImageSize;
    std::map<std::string, long> answer;
    if (!ReadMap("BlackBeltSize", {imageSize, liveViewSize}, &answer))
        return;
    const std::pair<long*, const char*> outputs[] = {
        {frameWidth, "LIVEVIEW_SIZE_H"}, {frameHeight, "LIVEVIEW_SIZE_V"}, {left, "BLACKBELT_LEFT"},
        {right, "BLACKBELT_RIGHT"},      {top, "BLACKBELT_TOP"},           {bottom, "BLACKBELT_BOTTOM"},
    };
    // A key the answer lacks reads as 0, and null outputs are skipped, which lets
    // GetLiveViewPixelSize ask for the frame size alone.
    for (const auto& [out, key] : outputs) {
        if (out)
            *out = answer[key];
    }
}

void KVTCtrlLiveview::GetLiveViewPixelSize(long imageSize, long liveViewSize, long* frameWidth, long* frameHeight)
{
    GetBlackBelts(imageSize, liveViewSize, frameWidth, frameHeight, nullptr, nullptr, nullptr, nullptr);
}

void KVTCtrlLiveview::GetLiveViewFrameSize(double* width, double* height)
{
    if (!width || !height)
        return;
    const long imageSize = GetImageSizeCode();
    if (imageSize == -1)
        return;
    // These defaults remain when the belt table has no answer. An unknown image size, by contrast,
    // leaves the caller's width and height untouched.
    long frameWidth = liveview::kDefaultFrameWidth, frameHeight = liveview::kDefaultFrameHeight;
    GetLiveViewPixelSize(imageSize, m_lLiveViewImageSizeRequest, &frameWidth, &frameHeight);
    *width = static_cast<double>(frameWidth);
    *height = static_cast<double>(frameHeight);
}

// Works out where the picture without its black belts lies in a view: the whole frame is scaled to
// the view, the belts' share is taken off and the rest is centred.
bool KVTCtrlLiveview::GetImageDisplayRect(float* x, float* y, float* width, float* height, float viewWidth,
                                          float viewHeight)
{
    if (!m_pCamera || !x || !y || !width || !height)
        return false;
    const bool qm1 = m_pCamera->IsQM1();
    DevicePropValueMap props;
    if (!m_pCamera->IsCommonModel())
        props["ImageSize"].SetEmptyAlloc();
    if (!qm1)
        props["LiveViewImageSize"].SetEmptyAlloc();
    m_pCamera->GetDeviceProps(props, true);
    // Both properties must have been read well before either is used. On a QM1 the live-view size
    // is not requested and counts as 0.
    if (!IsAllPropValueValid(props))
        return false;
    const long imageSize = GetImageSizeCode();
    long liveViewSize = 0;
    if (!qm1) {
        const DevicePropValue& value = props["LiveViewImageSize"];
        if (value.Kind() != kPropKindLong)
            return false;
        liveViewSize = value.GetLong();
    }
    long frameWidth = 0, frameHeight = 0, left = 0, right = 0, top = 0, bottom = 0;
    GetBlackBelts(imageSize, liveViewSize, &frameWidth, &frameHeight, &left, &right, &top, &bottom);
    // No frame size, no rectangle: nothing to divide by.
    if (frameWidth <= 0 || frameHeight <= 0)
        return false;
    const float fw = static_cast<float>(frameWidth), fh = static_cast<float>(frameHeight);
    float fullWidth = 0, fullHeight = 0;
    // A 640 x 480 frame in a 900 x 600 view is 800 x 600. Left and right belts of 80 pixels
    // together take 800 * 80 / 640 = 100 off, so the width is 700 and x is 100.
    if (viewWidth > viewHeight) {
        fullWidth = viewHeight * fw / fh;
        fullHeight = viewHeight;
    } else {
        // A view not wider than high takes the picture at its width.
        fullWidth = viewWidth;
        fullHeight = viewWidth * fh / fw;
    }
    *width = fullWidth - fullWidth * static_cast<float>(left + right) / fw;
    *x = (viewWidth - *width) * 0.5f;
    *height = fullHeight - fullHeight * static_cast<float>(top + bottom) / fh;
    *y = (viewHeight - *height) * 0.5f;
    // The rectangle is already written here, so a caller must go by the return value and not by
    // whether the outputs changed.
    return imageSize != -1;
}

// Gives the larger of the picture's two shares of the live-view frame, and 1.0, no correction,
// whenever something needed is unknown or live view is not running.
double KVTCtrlLiveview::GetImageAreaRatio()
{
    if (!m_pCamera || !m_pCamera->m_pRavel || !IsLiveViewRunning())
        return 1.0;
    const long imageSize = GetImageSizeCode();
    if (imageSize == -1)
        return 1.0;
    long liveViewSize = 0;
    if (!m_pCamera->IsQM1() && !ReadLong("LiveViewImageSize", &liveViewSize))
        return 1.0;
    long frameWidth = liveview::kDefaultFrameWidth, frameHeight = liveview::kDefaultFrameHeight;
    GetLiveViewPixelSize(imageSize, liveViewSize, &frameWidth, &frameHeight);
    if (frameWidth <= 0 || frameHeight <= 0)
        return 1.0;
    float x = 0, y = 0, w = 0, h = 0;
    const float fw = static_cast<float>(frameWidth), fh = static_cast<float>(frameHeight);
    // The view passed in is the frame itself, so only the belts shrink the result. Belts of 32
    // pixels across 640 and 48 down 480 give 0.95 and 0.9, and 0.95 is returned.
    if (!GetImageDisplayRect(&x, &y, &w, &h, fw, fh))
        return 1.0;
    return std::max(w / fw, h / fh);
}

// Turns the camera's view-angle percentage into a magnification. Without running live view or a
// value the ratio stays 100 and the scale is 1.
double KVTCtrlLiveview::GetViewAngleScale()
{
    double ratio = 100.0;
    if (m_pCamera && m_pCamera->m_pRavel && IsLiveViewRunning()) {
        SectionGuard hold(m_csDescCache);
        // A property not yet in the cache is entered with a null description, hence the null test
        // before its values are read.
        const DevicePropDesc* desc = m_DescCache.try_emplace("ViveAngleRatio", nullptr).first->second;
        if (desc && !desc->m_vecValues.empty())
            ratio = static_cast<double>(desc->m_vecValues.front()) / kViewAngleOne;
    }
    // A ratio of zero or below scales nothing.
    if (!(ratio > 0))
        return 1.0;
    // A value of 50000000 is 50 %, which gives a scale of 2.
    return 100.0 / ratio;
}

// Converts the fixed-point answer to plain factors: 25000000 becomes 2.5. When the query is not
// answered the outputs are untouched.
bool KVTCtrlLiveview::GetValidateAFArea(long aspectX, long aspectY, long numberFocusPoint, double* width,
                                        double* height)
{
    std::map<std::string, long> answer;
    if (!ReadMap("ValidateAFArea", {aspectX, aspectY, numberFocusPoint}, &answer))
        return false;
    if (width)
        *width = answer["VALIDATE_AFAREA_W"] / kValidateOne;
    if (height)
        *height = answer["VALIDATE_AFAREA_H"] / kValidateOne;
    return true;
}

// A width up to 320 gives 3, 321 to 640 gives 2 and anything wider gives 1, so a larger code is
// for a smaller view.
long KVTCtrlLiveview::GetLiveViewImageSizeForWidth(long viewWidth)
{
    if (viewWidth < 321)
        return 3;
    return viewWidth < 641 ? 2 : 1;
}

// Chooses the size for a view's width and returns the one then in force, which is the old one if
// the camera refused the change.
long KVTCtrlLiveview::SelectLiveViewImageSize(long viewWidth)
{
    const long size = GetLiveViewImageSizeForWidth(viewWidth);
    if (size == m_lLiveViewImageSizeRequest)
        return size;
    if (m_pCamera && m_pCamera->IsCameraConnect()) {
        const std::int64_t previous = m_lLiveViewImageSizeRequest;
        // Stored before the camera is told and put back if the call reports an error. With
        // seamless live view the size is just remembered and not sent.
        m_lLiveViewImageSizeRequest = size;
        if (!m_pCamera->IsLiveviewSeamlessSupport() && m_pCamera->SetLiveViewImageSize(size, nullptr) != 0)
            m_lLiveViewImageSizeRequest = previous;
    } else {
        m_lLiveViewImageSizeRequest = size;
    }
    // The session's copy is set from the request in force, after a possible return to the old
    // size, so the two agree.
    if (m_pCamera)
        m_pCamera->m_liveViewImageSize = m_lLiveViewImageSizeRequest;
    return static_cast<long>(m_lLiveViewImageSizeRequest);
}
