#include "PropertyTable.h"

#include "ExposureStops.h"
#include "PropertyDescriptions.h"
#include "PropertyGroups.h"

#include <string>

#include "camsim/VendorCodes.h"
#include "ptp/Codes.h"

namespace camsim {
namespace {

using ptp::DevicePropDesc;
using ptp::PropValue;
namespace dt = ptp::dt;

const std::initializer_list<std::int64_t> kWhiteBalances = {2,      4,      6,      0x8001, 0x8002, 0x8007,
                                                            0x8008, 0x8009, 0x800A, 0x800B, 0x800C};

// The current-setting properties that the custom slots mirror, in slot order.
std::vector<DevicePropDesc> imageSettings()
{
    return {
        list(0xD1A5, dt::UInt16, 1, {1, 2, 3}),           // image size: L, M, S
        list(0xD018, dt::UInt16, 2, {1, 2, 3, 4}),        // quality: fine, normal, fine+RAW, normal+RAW
        range(0xD007, dt::UInt16, 100, 100, 400, 100),    // dynamic range
        list(0xD02E, dt::UInt16, 0, {0, 1, 2, 3}),        // wide dynamic range
        range(0xD001, dt::UInt16, 1, 1, 12, 1),           // picture look
        range(0xD104, dt::Int16, 0, -40, 40, 10),         // black image tone
        range(0xD031, dt::Int16, 0, -90, 90, 10),         // monochrome colour red/green
        list(0xD023, dt::UInt16, 1, {1, 2, 3, 7, 4, 5}),  // grain: strength and size (7 large, off)
        list(0xD029, dt::UInt16, 1, {1, 2, 3}),           // hue depth
        list(0xD030, dt::UInt16, 1, {1, 2, 3}),           // hue depth blue
        list(0xD189, dt::UInt16, 1, {1, 2, 3}),           // smooth skin
        list(prop::WhiteBalance, dt::UInt16, 2, kWhiteBalances),
        range(0xD00B, dt::Int16, 0, -9, 9, 1),             // white-balance shift red
        range(0xD00C, dt::Int16, 0, -9, 9, 1),             // white-balance shift blue
        range(0xD017, dt::UInt16, 5500, 2500, 10000, 10),  // colour temperature
        range(0xD320, dt::Int16, 0, -20, 40, 5),           // highlight tone
        range(0xD321, dt::Int16, 0, -20, 40, 5),           // shadow tone
        range(0xD008, dt::Int16, 0, -40, 40, 10),          // colour
        range(0x5015, dt::Int16, 0, -40, 40, 10),          // sharpness
        range(0xD01C, dt::UInt16, 0, 0, 8, 1),             // noise reduction
        range(0xD032, dt::Int16, 0, -50, 50, 10),          // clarity
        list(0xD34D, dt::UInt16, 1, {1, 2}),               // lens optimiser
        list(0xD00A, dt::UInt16, 1, {1, 2}),               // colour space: sRGB, Adobe RGB
    };
}

}  // namespace

bool isSignedType(std::uint16_t t) { return t == dt::Int8 || t == dt::Int16 || t == dt::Int32 || t == dt::Int64; }
bool isIntegerType(std::uint16_t t) { return t >= dt::Int8 && t <= dt::UInt64; }

PropValue typedNumber(std::uint16_t type, std::int64_t v)
{
    if (isSignedType(type))
        return v;
    return static_cast<std::uint64_t>(v);
}

const std::vector<std::pair<std::uint16_t, std::uint32_t>>& indexedProperties()
{
    static const std::vector<std::pair<std::uint16_t, std::uint32_t>> table = [] {
        std::vector<std::pair<std::uint16_t, std::uint32_t>> t = {{prop::PriorityValue, 2}, {prop::TestIndexed, 4}};
        for (const PropertyGroup& group : propertyGroups())
            t.insert(t.end(), group.indexed.begin(), group.indexed.end());
        return t;
    }();
    return table;
}

const std::array<std::pair<std::uint16_t, std::uint16_t>, 23>& slotSettings()
{
    static const auto table = [] {
        std::array<std::pair<std::uint16_t, std::uint16_t>, 23> t{};
        auto current = imageSettings();
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = {static_cast<std::uint16_t>(prop::SlotFirst + i), current[i].propertyCode};
        return t;
    }();
    return table;
}

std::vector<DevicePropDesc> cameraProperties()
{
    using namespace prop;
    std::vector<DevicePropDesc> p;
    auto add = [&](DevicePropDesc d) { p.push_back(std::move(d)); };
    // Status, identity and mode.
    add(plainInt(Status, dt::UInt16, true, 0));
    add(plainInt(ErrorDetail, dt::UInt32, false, 0));
    add(plainInt(CameraMode, dt::UInt16, false, 0x0005));
    // Free frames of the tether buffer; kept by the camera as objects come and go.
    add(plainInt(ObjectCounter, dt::UInt16, false, kBufferFrames));
    add(plainInt(SdkCount, dt::UInt32, true, 0));
    add(list(PowerOff, dt::UInt16, 0, {0, 1}));
    add(text(DeviceName, true, ""));
    add(plainInt(BodyFirmware, dt::UInt16, false, 0x0100));
    add(plainInt(LensFirmware, dt::UInt16, false, 0x0120));
    add(plainInt(FirmwareStatus, dt::UInt16, false, 0));
    // Lens and battery. The zoom selector picks the position that the F-number and focal-length texts describe.
    add(text(LensInfo, false, "KX 18-55mm F2.8-4,KORVALUX@@KX 18-55mm F2.8-4 R LM OIS,LN0123456"));
    add(plainInt(LensValue1, dt::UInt16, false, 1));
    add(plainInt(LensValue2, dt::UInt16, false, 2));
    add(range(ZoomPosition, dt::UInt16, 0, 0, 100, 1));
    add(range(LensZoomSelect, dt::UInt16, 0, 0, 100, 1));
    add(text(LensFNumbers, false,
             "280,320,360,400,450,500,560,630,710,800,900,1000,1100,1300,1400,1600,1800,2000,2200"));
    add(text(LensFocalLengths, false, "18,27"));
    add(plainInt(Battery, dt::UInt32, false, 0x00000003));
    add(text(BatteryRatios, false, "100,0,0"));
    // Shooting. The release modes offered to the user; the host may write any function the camera knows.
    add(list(PriorityMode, dt::UInt16, 1, {1, 2}));
    add(list(ReleaseMode, dt::UInt16, 0,
             {0, 1, 2, 4, 5, 6, 8, 12, 14, 0x40, 0x80, 0x104, 0x200, 0x300, 0x304, 0x500, 0x8000, 0xA000}));
    add(list(ReleaseModeEx, dt::UInt32, 0, {0, 1, 3, 0x10000, 0x20000, 0x30000, 0x80000, 0x1000000}));
    add(plainInt(AfStatus, dt::UInt16, false, 0));
    add(plainInt(CustomWbStatus, dt::UInt16, false, 0));
    add(plainInt(FocusCondition, dt::UInt16, false, 0));
    // Release status: the range's maximum is the mask of the status bits the camera reports.
    add(readOnly(range(ReleaseStatus, dt::UInt16, 0x0001, 0, 0xE701, 1)));
    add(plainInt(RecordingStatus, dt::UInt16, false, 0));
    // The maker's AE modes: 6 P (the default), 4 S, 3 A, 1 M.
    add(list(ExposureProgram, dt::UInt16, 6, {1, 3, 4, 6}));
    add(list(ExposureTime, dt::UInt32, kDefaultShutterCode, thirdStopShutterSpeeds()));
    add(list(ExposureBias, dt::Int16, 0,
             {-300, -267, -233, -200, -167, -133, -100, -67, -33, 0, 33, 67, 100, 133, 167, 200, 233, 267, 300}));
    add(range(Iso, dt::Int32, 200, 100, 12800, 1));
    add(list(Metering, dt::UInt16, 2, {2, 3, 4}));
    add(list(FNumber, dt::UInt16, 280, thirdStopApertures()));
    add(strings(MovieShutter, "0.5,180", {"0.5,180", "1,360", "0.25,90"}));
    add(list(0xD243, dt::Int16, 0, {-200, -100, 0, 100, 200}));
    add(range(0xD242, dt::Int32, 400, 100, 12800, 1));
    add(list(0xD240, dt::UInt16, 280, {280, 400, 560}));
    add(list(0xD26C, dt::UInt16, 2, {2, 4, 6}));
    add(range(0xD26F, dt::UInt16, 5500, 2500, 10000, 10));
    add(list(0xD271, dt::UInt16, 100, {100, 200, 400}));
    add(list(0xD272, dt::UInt16, 2, {2, 3, 4}));
    add(list(MediaRecord, dt::UInt16, 1, {1, 2, 3, 4}));  // card: JPEG and RAW, RAW, JPEG, nothing
    add(list(0xD230, dt::UInt16, 0, {0, 1}));
    add(list(DriveMode, dt::UInt16, 1, {1, 2, 3, 8}));
    // The still modes of the mode dial (custom 1 to 7, filter, scene, auto) and the movie modes.
    add(list(ShootingMode, dt::UInt16, 0, {0,    0x2,   0x3,   0x4,   0x5,   0x6,   0x7,   0x8,   0x81,  0xB1,
                                           0xF0, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107, 0x108, 0x161}));
    add(list(FocusMode, dt::UInt16, 0x8001, {1, 0x8001, 0x8002}));
    add(list(MFAssistMode, dt::UInt16, 1, {1, 2, 3, 4}));      // standard, focus peaking, split image, digital
    add(list(ThroughImageZoom, dt::UInt16, 1, {1, 2, 4, 8}));  // live-view magnification, 1 = none
    add(list(LiveViewState, dt::UInt16, 0, {0, 1, 2}));
    add(plainInt(LiveViewSeamless, dt::UInt16, false, 1));
    add(list(LiveViewMode, dt::UInt16, 1, {1, 2}));
    // RAW conversion in the camera.
    add(plainInt(RawConvert, dt::UInt16, true, 0));
    add(text(IopCode, false, "IOP0001"));
    add(text(TetherRawCondition, false, "TRC0100"));
    add(text(TetherRawCompatibility, false, "TRX0100"));
    // The current image settings, and the custom slots that hold copies of them.
    add(range(SlotSelect, dt::UInt16, 1, 1, kCustomSlots, 1));
    add(text(SlotName, true, "CUSTOM 1"));
    auto current = imageSettings();
    for (std::size_t i = 0; i < current.size(); ++i) {
        DevicePropDesc slot = current[i];
        slot.propertyCode = slotSettings()[i].first;
        add(slot);
        add(std::move(current[i]));
    }
    // Further settings the application's session reads, writes and lists, each as a list of its codes.
    add(list(0x5003, dt::UInt16, 7, {14, 7, 8, 9}));      // image size (aspect of L)
    add(list(0xD322, dt::UInt16, 2, {1, 2}));             // long-exposure noise reduction
    add(list(0xD351, dt::UInt16, 1, {1, 2, 3}));          // image stabilisation mode
    add(list(0xD346, dt::UInt16, 1, {1, 2}));             // lens stabiliser switch
    add(list(0xD020, dt::UInt16, 2, {1, 2}));             // face detection
    add(list(0xD024, dt::UInt16, 1, {1, 2, 3, 4}));       // face and eye detection
    add(list(NumberFocusPoint, dt::UInt16, 2, {1, 2}));   // number of focus points
    add(list(0xD027, dt::UInt16, 1, {1, 2}));             // AE area linked to the AF area
    add(list(0xD34B, dt::UInt16, 1, {1, 2}));             // pre-AF
    add(list(0xD359, dt::UInt16, 3, {1, 2, 3}));          // exposure preview in manual
    add(list(0xD106, dt::UInt16, 1, {1, 2, 3}));          // framing guideline
    add(list(0xD136, dt::UInt16, 1, {1, 2}));             // function lock
    add(list(0xD35F, dt::UInt16, 1, {1, 2}));             // focus scale unit
    add(list(0xD228, dt::UInt16, 1, {1, 2, 3, 4}));       // focus limiter mode
    add(list(0xD022, dt::UInt16, 1, {1, 2, 3}));          // RAW compression
    add(list(0xD304, dt::UInt16, 1, {1, 2, 3}));          // performance
    add(list(0xD1BD, dt::UInt16, 2, {2, 3, 4}));          // subject detection
    add(list(0xD1B2, dt::UInt16, 7, {7, 18}));            // image format
    add(list(0xD1B3, dt::UInt16, 100, {100, 140, 200}));  // digital teleconverter
    add(list(0xD1BF, dt::UInt16, 10, {10, 20, 30}));      // lens zoom speed
    add(range(0xD171, dt::UInt16, 500, 0, 1000, 1));      // focus position
    add(list(0xD352, dt::UInt16, 1, {1, 2, 3}));          // date display format
    add(list(0xD174, dt::UInt16, 1, {1, 2}));             // live-view image size
    add(text(0xD100, true, ""));                          // user comment
    add(plainInt(PriorityValue, dt::UInt16, true, 7));
    // One property of each remaining integer type and form.
    add(range(TestInt8, dt::Int8, -5, -100, 100, 5));
    add(list(TestUInt8, dt::UInt8, 200, {0, 100, 200, 255}));
    add(plainInt(TestInt16, dt::Int16, true, -12345));
    add(range(TestInt32, dt::Int32, -100000, -2000000, 2000000, 100));
    add(list(TestUInt32, dt::UInt32, 0xFFFFFFF0, {0, 1, 0xFFFFFFF0}));
    add(plainInt(TestInt64, dt::Int64, true, -1234567890123LL));
    add(plain(TestUInt64, dt::UInt64, true, std::uint64_t{0xFEDCBA9876543210ULL}));
    {
        DevicePropDesc d = plain(TestStringRange, dt::Str, true, std::string("M"));
        d.form = DevicePropDesc::Range;
        d.minimum = std::string("A");
        d.maximum = std::string("Z");
        d.step = std::string("");
        add(d);
    }
    add(range(TestUInt16Range, dt::UInt16, 50, 0, 100, 10));
    add(list(TestIndexed, dt::UInt16, 1, {1, 2, 3}));
    add(plain(TestArray, dt::Array | dt::Int32, true, std::vector<std::int64_t>{1, -2, 3}));
    for (PropertyGroup& group : propertyGroups())
        for (DevicePropDesc& d : group.properties)
            add(std::move(d));
    return p;
}

}  // namespace camsim
