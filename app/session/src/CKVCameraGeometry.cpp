// The live-view and focus-area geometry of the connected model: requests answered from the model profile's
// geometry rows, the model's focus-point key table, value-key positions, and the focus-position description
// rebuilt with live view paused.
#include <cstring>
#include <map>

#include "PropCallArgs.h"
#include "SectionGuard.h"
#include "models/CKVCameraDependent.h"
#include "props/PropValueKeyLookups.h"
#include "sdk/RSDKApiCodes.h"
#include "session/CKVCamera.h"

namespace {

// How many request parameters a request takes.
enum class Params { AtLeastOne, One, Two, Three, Five, ZoomRange };

// Ties a request name to the parameter count it accepts, the profile entry that answers it and the
// keys read from that entry. A new request needs just a new row, since GetGeometryValue works from
// these fields and tests no names itself.
struct GeometryRequest {
    const char* name;
    Params params;
    const char* entry;
    const char* cropEntry;  // the entry while the crop mode is on; null when the request has no crop variant
    // Parameters after the first are accepted but dropped: a request given {7, 9} reaches the
    // profile with the selector 7 alone. In the table this goes together with Params::AtLeastOne,
    // which ensures there is a first one to keep.
    bool firstSelectorOnly;
    bool qm1FirstSelector;  // on the model "Q-M1" the first selector is 1
    bool needsAreaSizeLimit;
    std::vector<const char*> keys;  // in lookup order: the result is that of the last lookup
};

// The table is built on the first call, and C++ makes that initialisation safe when two threads
// arrive together. Rows hold pointers to string literals, so they stay valid for the life of the
// program.
const std::vector<GeometryRequest>& Requests()
{
    static const std::vector<GeometryRequest> requests = {
        {"FocusSizeSingle",
         Params::AtLeastOne,
         "FocusSizeSingle",
         nullptr,
         true,
         false,
         false,
         {"FOCUSSIZE_SCALE_W", "FOCUSSIZE_SCALE_H"}},
        {"FocusSizeZone",
         Params::AtLeastOne,
         "FocusSizeZone",
         nullptr,
         true,
         false,
         false,
         {"FOCUSSIZE_SCALE_W", "FOCUSSIZE_SCALE_H", "FOCUSSIZE_H", "FOCUSSIZE_V"}},
        {"FocusSizeZoneCustom", Params::One, "FocusSizeZoneCustom", nullptr, false, false, false, {"FOCUSSIZE_SCALE"}},
        {"CustomWBSize",
         Params::AtLeastOne,
         "CustomWBSize",
         nullptr,
         true,
         false,
         false,
         {"CUSTOM_WB_SIZE_SCALE_W", "CUSTOM_WB_SIZE_SCALE_H"}},
        {"Zoom",
         Params::One,
         "Zoom",
         "ZoomCropOn",
         false,
         false,
         false,
         {"ZOOM_SLIDER_INDEX", "THROUGH_ZOOM", "APP_ZOOM"}},
        {"ZoomAFAreaRange",
         Params::ZoomRange,
         "ZoomAFAreaRange",
         "ZoomAFAreaRangeCropOn",
         false,
         false,
         false,
         {"AFAREA_RANGE_X", "AFAREA_RANGE_Y"}},
        {"AFAreaPoint",
         Params::Five,
         "AFAreaPoint",
         nullptr,
         false,
         true,
         false,
         {"AFAREA_POINT_X", "AFAREA_RANGE_MAX_X", "AFAREA_RANGE_MIN_X", "AFAREA_POINT_Y", "AFAREA_RANGE_MAX_Y",
          "AFAREA_RANGE_MIN_Y"}},
        {"AFAreaPointZoneCustom",
         Params::Three,
         "AFAreaPointZoneCustom",
         nullptr,
         false,
         false,
         false,
         {"AFAREA_RANGE_MAX_X", "AFAREA_RANGE_MIN_X", "AFAREA_RANGE_MAX_Y", "AFAREA_RANGE_MIN_Y"}},
        {"BlackBeltSize",
         Params::Two,
         "BlackBeltSize",
         nullptr,
         false,
         false,
         false,
         {"LIVEVIEW_SIZE_H", "LIVEVIEW_SIZE_V", "BLACKBELT_LEFT", "BLACKBELT_RIGHT", "BLACKBELT_TOP",
          "BLACKBELT_BOTTOM"}},
        {"PhaseDiffrenceSize",
         Params::Two,
         "PhaseDiffrenceSize",
         nullptr,
         false,
         true,
         false,
         {"PHASE_DIFFRENCE_SIZE_H", "PHASE_DIFFRENCE_SIZE_V"}},
        {"ValidateAFArea",
         Params::Three,
         "ValidateAFArea",
         nullptr,
         false,
         false,
         false,
         {"VALIDATE_AFAREA_W", "VALIDATE_AFAREA_H"}},
        {"FocusAreaSizeLimit",
         Params::Two,
         "FocusAreaSizeLimit",
         nullptr,
         false,
         false,
         true,
         {"FOCUS_AREA_SIZE_LIMIT_MAX_X", "FOCUS_AREA_SIZE_LIMIT_MIN_X", "FOCUS_AREA_SIZE_LIMIT_MAX_Y",
          "FOCUS_AREA_SIZE_LIMIT_MIN_Y", "FOCUS_AREA_SIZE_LIMIT_SIZE"}},
    };
    return requests;
}

// GetCapParam takes a count followed by the selectors as separate arguments, so the vector has to
// be spelled out by size. A size outside 1 to 5 answers -1 and leaves out as the caller set it; a
// request with more selectors needs a further case here.
long CapParam(const CKVCameraDependent& profile, const char* entry, const char* key, long* out,
              const std::vector<long>& s)
{
    switch (s.size()) {
    case 1: return profile.GetCapParam(entry, key, out, 1, s[0]);
    case 2: return profile.GetCapParam(entry, key, out, 2, s[0], s[1]);
    case 3: return profile.GetCapParam(entry, key, out, 3, s[0], s[1], s[2]);
    case 4: return profile.GetCapParam(entry, key, out, 4, s[0], s[1], s[2], s[3]);
    case 5: return profile.GetCapParam(entry, key, out, 5, s[0], s[1], s[2], s[3], s[4]);
    default: return -1;
    }
}

// The rows the index search of the date display format knows: those of DateTimeDispFormatKeyTable and the
// "Set CurrentDate" row of code 4. The shared table is never written, so that its readers on other threads see
// the same rows whatever was searched first.
PropValueKey* BuildDateTimeIndexTable()
{
    // Two more elements than rows: one for the added row and one whose null key ends the table.
    // With 3 shared rows the array has 5 elements: 0 to 2 are copied, 3 is "Set CurrentDate" and 4
    // is the end that GetValueKeyIndex stops at.
    const long rows = KeyTableRowCount(DateTimeDispFormatKeyTable);
    auto* table = new PropValueKey[static_cast<std::size_t>(rows) + 2];
    for (long i = 0; i < rows; ++i)
        table[i] = PropValueKey(DateTimeDispFormatKeyTable[i].key, DateTimeDispFormatKeyTable[i].code);
    table[rows] = PropValueKey("Set CurrentDate", 4);
    return table;
}

}  // namespace

// The return value says whether the name is a geometry request at all; how the request went is in
// m_lResult. A known name with a wrong parameter count therefore returns true with m_lResult -1,
// while an unknown name returns false and leaves value untouched.
bool CKVCamera::GetGeometryValue(DevicePropValue& value, const std::string& name)
{
    const GeometryRequest* request = nullptr;
    for (const GeometryRequest& r : Requests()) {
        if (name == r.name)
            request = &r;
    }
    if (!request)
        return false;

    const std::size_t given = value.m_vecParams.size();
    std::size_t wanted = 0;
    switch (request->params) {
    // Setting wanted to the given count makes the later comparison succeed for one or more
    // parameters. With none, wanted is 1 against 0 given and the request is refused.
    case Params::AtLeastOne: wanted = given >= 1 ? given : 1; break;
    case Params::One: wanted = 1; break;
    case Params::Two: wanted = 2; break;
    case Params::Three: wanted = 3; break;
    case Params::Five: wanted = 5; break;
    // The count depends on the model: 4 with the digital teleconverter, otherwise 3 with seamless
    // live view, otherwise 2. The teleconverter is asked first, so it decides when a model has
    // both.
    case Params::ZoomRange: wanted = IsDigitalTeleconverterSupport() ? 4 : (IsLiveviewSeamlessSupport() ? 3 : 2); break;
    }
    // The model facts come from the bridge, which is never called under the profile lock.
    const bool connected = IsCameraConnect();
    const bool allowed = !request->needsAreaSizeLimit || IsFocusAreaSizeLimitSupport();
    const bool cropOn = request->cropEntry && IsCropModeOn();
    const bool qm1 = request->qm1FirstSelector && IsQM1();
    // This check must come before the selectors are touched: it guarantees that selectors[0]
    // exists below and that resize(1) shortens the list instead of inventing a zero selector.
    if (given != wanted || !connected || !allowed) {
        value.m_lResult = -1;
        return true;
    }

    // Works on a copy, because the adjustments below must not change the parameters the caller
    // stored in value.
    std::vector<long> selectors = value.m_vecParams;
    if (request->firstSelectorOnly)
        selectors.resize(1);
    // For AFAreaPoint with {4, a, b, c, d} the profile is asked with {1, a, b, c, d}; the count
    // stays the same, so CapParam still takes its five-selector case.
    if (qm1)
        selectors[0] = 1;
    const char* entry = cropOn ? request->cropEntry : request->entry;

    // Held from the null test to the last lookup, so that the profile cannot be released or
    // replaced between two keys by code that takes the same lock.
    SectionGuard lock(m_csCameraDependent);
    if (!m_pCameraDependent) {
        value.m_lResult = -1;
        return true;
    }
    std::map<std::string, long> answer;
    long last = -1;
    for (const char* key : request->keys) {
        long out = 0;  // a key without a matching row is answered 0
        last = CapParam(*m_pCameraDependent, entry, key, &out, selectors);
        answer[key] = out;
    }
    // The map is stored whatever the last lookup returned, so a caller has to read m_lResult
    // before trusting the numbers. Being a std::map, it lists the keys alphabetically, not in
    // lookup order.
    value.SetMapStringLong(answer);
    value.m_lResult = last;
    return true;
}

// Builds the rows of FocusPointKeyTable that the profile lists, in the profile's order. The caller
// owns the array and must free it with delete[]. Without a camera, a profile or a readable list
// the array holds just the end row, which makes the index search answer -1.
PropValueKey* CKVCamera::BuildNumberFocusPointKeyTable()
{
    std::vector<long> codes;
    if (IsCameraConnect()) {
        SectionGuard lock(m_csCameraDependent);
        // The list is read in two steps: a call without a buffer gives the count, a second one
        // fills a buffer of that size. Both run under one lock, so the count still fits when the
        // values are copied.
        long count = 0;
        if (m_pCameraDependent &&
            m_pCameraDependent->GetCapValues("CapNumberFocusPoint", nullptr, &count, nullptr) == 0 && count > 0) {
            codes.resize(static_cast<std::size_t>(count));
            // The resized vector starts as zeros; dropping it after a failed read keeps those
            // zeros from being looked up as real codes.
            if (m_pCameraDependent->GetCapValues("CapNumberFocusPoint", nullptr, &count, codes.data()) != 0)
                codes.clear();
        }
    }
    auto* table = new PropValueKey[codes.size() + 1];
    // Advances only on a match, so a code without a row leaves no gap. For codes {30, 10, 20}
    // where 10 has no row, 30 gets index 0 and 20 gets index 1, and the unused elements at the end
    // act as terminators.
    std::size_t next = 0;
    for (long code : codes) {
        for (const PropValueKey* row = FocusPointKeyTable; row->key; ++row) {
            if (row->code == code) {
                table[next++] = *row;
                break;
            }
        }
    }
    return table;
}

// Gives the zero-based position of a code within the key table that fits the connected model. An
// API code not handled here, an empty table and a code without a row all answer -1; if a code
// occurs twice, the first row counts.
int CKVCamera::GetValueKeyIndex(long apiCode, long code)
{
    const PropValueKey* table = nullptr;
    // Owns a table made for this call and frees it on return, while table merely points at it or
    // at a shared one. Without this split a shared table could be deleted.
    std::unique_ptr<PropValueKey[]> built;
    switch (apiCode) {
    case RSDK_API_FACE_DETECTION_SETTING_GET: table = FaceDetectionKeyTable; break;
    case RSDK_API_FOCUS_MODE_GET:
        table = IsTempPCPriorityModeSupport() ? FocusModeKeyTable3 : FocusModeKeyTable2;
        break;
    case RSDK_API_AF_MODE_GET:
        if (IsQM1())
            table = GetFirmwareVersionNumber() <= 3.11 ? AFModeKeyTable2 : AFModeKeyTable3;
        else
            table = AFModeKeyTable4;
        break;
    case RSDK_API_PRE_AF_MODE_GET: table = PreAFModeKeyTable; break;
    case RSDK_API_FACE_EYE_DETECTION_SETTING_GET: table = FaceEyeDetectionKeyTable; break;
    case RSDK_API_NUMBER_FOCUS_POINT_GET:
        built.reset(BuildNumberFocusPointKeyTable());
        table = built.get();
        break;
    case RSDK_API_DATE_TIME_DISP_FORMAT_GET:
        built.reset(BuildDateTimeIndexTable());
        table = built.get();
        break;
    case RSDK_API_DISP_M_MODE_GET: table = DispMModeKeyTable; break;
    case RSDK_API_FRAME_GUIDE_MODE_GET: table = FrameGuideModeKeyTable; break;
    default: return -1;
    }
    if (!table || !table->key)
        return -1;
    for (int i = 0; table[i].key; ++i) {
        if (table[i].code == code)
            return i;
    }
    return -1;
}

// Rebuilds the cached "FocusPos" description. Where live view is not seamless, it is stopped and
// the zoom set to 1 before the read, then both are put back in reverse order: zoom first, live
// view last.
void CKVCamera::UpdateFocusPosDesc()
{
    IRavel_RSDKAPI* sdk = m_pRavelRSDKAPI;
    const bool seamless = IsLiveviewSeamlessSupport();
    const bool running = IsBridgeLiveViewOn();
    if (running && !seamless && sdk)
        sdk->RVL_SetProp(RSDK_API_LIVEVIEW_STOP, 0);
    long zoom = 1;
    // zoom stays 1 when there is no SDK interface, on "Q-M1" or when the read fails. Since 1 also
    // means that nothing has to be put back, a failed read never leads to a zoom write.
    if (!IsQM1() && sdk) {
        long read = 1;
        if (sdk->RVL_GetProp(RSDK_API_THROUGH_IMAGE_ZOOM_GET, 1, PropArg(&read)) == 0)
            zoom = read;
        if (zoom != 1 && !seamless)
            SetThroughImageZoom(1, 5000, 0, false);
    }
    long result = 0;
    DevicePropDesc* desc = GetDevicePropDesc("FocusPos", &result, 0, false);
    {
        // The description is fetched before the lock is taken, so the camera read does not hold up
        // other users of the cache. The cache owns its entries: the old one is deleted here, and
        // on the first call the new map slot is null, which delete accepts.
        SectionGuard lock(m_csDescCache);
        DevicePropDesc*& entry = m_descCache["FocusPos"];
        delete entry;
        entry = desc;
    }
    if (zoom != 1 && !seamless && !IsQM1())
        SetThroughImageZoom(zoom, 5000, 0, false);
    if (running && !seamless && sdk)
        sdk->RVL_SetProp(RSDK_API_LIVEVIEW_START, 0);
}
