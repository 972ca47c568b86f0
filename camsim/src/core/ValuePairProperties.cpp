// The camera's properties for settings read and written as several values.
//
// How each is carried (GetDevicePropValue/SetDevicePropValue, the second parameter naming an index):
// - 0xD00B and 0xD00C, the white-balance shift red and blue (INT16, described with the image settings): index 0
//   is the shift in effect, which the custom slots copy; index i (1 to 11) keeps the tune of the i-th
//   white-balance mode the camera lists in 0x5005's enumeration. A change of mode stores the shift in effect at
//   the mode left and brings the new mode's tune into effect.
// - 0xD031, the monochrome colour (INT16, described with the image settings): index 0 is the warm/cool value,
//   which the custom slots copy, index 1 the magenta/green value; both take the same range.
// - 0xD16F, crop and sports-finder mode (UINT16): index 0 the mode (0 off, 1 35mm crop, 2 sports finder 1.25x,
//   0x8001 automatic crop), index 1 the camera's crop state word (bit 0: the picture is cropped now, set while a
//   crop mode is on), which the camera keeps and the host only reads.
// - 0xD17F, the card and settings commands (UINT16): index 0 takes a settings reset, index N (1 to 3) a format
//   of card N; a 1 there means the camera was told to format that card.
// - 0xD1C2, the custom focus-area sizes (AUINT16 {width, height}): index 0, 1 and 2 the sizes of the first,
//   second and third custom AF mode.
// - 0xD033, the command-dial assignments (AUINT16 of four words: shutter speed, exposure bias, sensitivity,
//   aperture; 1 where that control is on the command dial), read only.
// - 0xD36F, the function-category locks (AUINT32 of two masks; bit 0 of the first locks the shooting
//   functions), read only.
// - 0xD225, the focus-limiter position command (AUINT16 {operation, limiter mode}).
#include "PropertyGroups.h"

#include <initializer_list>

#include "PropertyDescriptions.h"
#include "PropertyTable.h"
#include "camsim/VendorCodes.h"
#include "ptp/Codes.h"

namespace camsim {
namespace {

using ptp::DevicePropDesc;
namespace dt = ptp::dt;

// White-balance modes the camera lists: one tune per mode at indexes 1 and up.
constexpr std::uint32_t kWhiteBalanceModes = 11;
constexpr std::uint32_t kCardSlots = 3;

}  // namespace

PropertyGroup valuePairProperties()
{
    PropertyGroup group;
    group.properties = {
        list(prop::CropMode, dt::UInt16, 0, {0, 1, 2, 0x8001}),
        list(prop::CardCommand, dt::UInt16, 0, {0, 1, 2}),
        array(prop::FocusAreaCustom, dt::UInt16, false, {3, 3}),
        array(prop::CommandDialStatus, dt::UInt16, false, {0, 0, 0, 0}),
        array(prop::FunctionCategoryLock, dt::UInt32, false, {0, 0}),
        array(prop::FocusLimiterPos, dt::UInt16, true, {0, 1}),
    };
    group.indexed = {
        {prop::WhiteBalanceShiftRed, kWhiteBalanceModes},
        {prop::WhiteBalanceShiftBlue, kWhiteBalanceModes},
        {prop::MonochromeColor, 1},
        {prop::CropMode, 1},
        {prop::CardCommand, kCardSlots},
        {prop::FocusAreaCustom, 2},
    };
    return group;
}

}  // namespace camsim
