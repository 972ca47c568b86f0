// The interface objects are called by slot number from the other deliverable: every declared operation must sit
// in its slot. The record layouts are pinned by static_asserts in their headers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "ravel/IRavel.h"
#include "ravel/IRavel_Property.h"
#include "ravel/IRavel_RSDKAPI.h"

namespace {

// The vtable slot of a virtual member function: under the Itanium ABI a pointer to a virtual member holds one
// plus the entry's byte offset in the vtable.
template <typename F>
long slotOf(F member)
{
    // A pointer to member is two words under this ABI: the function word and an adjustment to the
    // object pointer. A platform that lays it out differently stops here at compile time instead
    // of yielding wrong slots.
    static_assert(sizeof(F) == 2 * sizeof(std::uintptr_t));
    std::uintptr_t words[2];
    // Copied bytewise because the language has no cast from a pointer to member to an integer.
    std::memcpy(words, &member, sizeof words);
    // Not fatal, so the function still returns a number. For a function that is not virtual that
    // number means nothing, and this message explains the mismatch that follows.
    EXPECT_EQ(words[0] & 1u, 1u) << "not a virtual member";
    // With 8-byte pointers the function word of release is 9, and (9 - 1) / 8 gives slot 1. Slot
    // 64 would show as 513.
    return static_cast<long>((words[0] - 1) / sizeof(void*));
}

// A class one entry longer than each interface: its own first virtual lands right behind the interface's last
// slot (behind IRavel's two destructor entries).
struct RavelProbe : IRavel {
    // Pure, so it needs no body: the probe is never instantiated and only the member's address is
    // taken. Its name and signature must not match an interface operation, or it would override
    // that one and take its slot.
    virtual void next() = 0;
};
// With no destructor entries in between, next sits directly behind the last operation, so its slot
// equals the length of the interface's table.
struct RsdkApiProbe : IRavel_RSDKAPI {
    virtual void next() = 0;
};
// Works like the probe above: an operation appended to the interface moves next, even if nobody
// adds a row for it to the tests.
struct PropertyProbe : IRavel_Property {
    virtual void next() = 0;
};

}  // namespace

// Each interface's own operations start at slot 2 because these two come first. Another virtual in
// the base would shift all of them.
TEST(InterfaceSlots, BaseSlotsAreAddrefAndRelease)
{
    EXPECT_EQ(slotOf(&IRavel_OBJ::addref), 0);
    EXPECT_EQ(slotOf(&IRavel_OBJ::release), 1);
    // Asked through the derived interfaces as well, which must continue the base's table and not
    // place these two elsewhere.
    EXPECT_EQ(slotOf(&IRavel::release), 1);
    EXPECT_EQ(slotOf(&IRavel_RSDKAPI::addref), 0);
}

// The write operation comes before the read. Swapping the two declarations would still compile,
// but a caller using slot numbers would then write where it meant to read.
TEST(InterfaceSlots, PropertyInterface)
{
    EXPECT_EQ(slotOf(&IRavel_Property::WriteProperty), 2);
    EXPECT_EQ(slotOf(&IRavel_Property::ReadProperty), 3);
    // Slot 4 right after the two operations also proves that this interface has no virtual
    // destructor, which would take two entries.
    EXPECT_EQ(slotOf(&PropertyProbe::next), 4);  // no destructor slots
}

// Covers the 60 operations in slots 2 to 61 and then the end of the table.
TEST(InterfaceSlots, MainInterface)
{
    // The left value is measured from the header and the right one is the number callers use. An
    // operation inserted in the middle moves all those behind it, so a change here is a change for
    // the other deliverable too. The names follow the header's spelling, since callers by slot
    // depend on position alone. Each name must stay free of overloads, because slotOf could not
    // deduce its type from a set of functions.
    const std::pair<long, long> slots[] = {
        {slotOf(&IRavel::SetAppCameraPriorityMode), 2},
        {slotOf(&IRavel::SetTempPCPriorityModeForShoot), 3},
        {slotOf(&IRavel::ReSetAppCameraPriorityMode), 4},
        {slotOf(&IRavel::GetAppCameraPriorityMode), 5},
        {slotOf(&IRavel::SetAppStartLiveView), 6},
        {slotOf(&IRavel::SetAppStopLiveView), 7},
        {slotOf(&IRavel::IsAppStartLiveView), 8},
        {slotOf(&IRavel::IsAppReStartLiveView), 9},
        {slotOf(&IRavel::SetAppLiveViewMode), 10},
        {slotOf(&IRavel::SetShootMode), 11},
        {slotOf(&IRavel::GetShootMode), 12},
        {slotOf(&IRavel::GetCameraHandle), 13},
        {slotOf(&IRavel::GetCameraCondition), 14},
        {slotOf(&IRavel::GetLiveVIewImage), 15},
        {slotOf(&IRavel::GetRawInJpeg), 16},
        {slotOf(&IRavel::GetHeifInJpeg), 17},
        {slotOf(&IRavel::GetDefaultFolder), 18},
        {slotOf(&IRavel::GetUserDocumentsFolder), 19},
        {slotOf(&IRavel::CopySettingsFolder), 20},
        {slotOf(&IRavel::AppRelease), 21},
        {slotOf(&IRavel::AppReleaseEX), 22},
        {slotOf(&IRavel::SetImageInfomation), 23},
        {slotOf(&IRavel::GetImageInfomation), 24},
        {slotOf(&IRavel::SetDummyShoot), 25},
        {slotOf(&IRavel::GetDummyShoot), 26},
        {slotOf(&IRavel::GetDummyShootEventHandle), 27},
        {slotOf(&IRavel::SetThroughImageZoom), 28},
        {slotOf(&IRavel::Reserved29), 29},
        {slotOf(&IRavel::GetExifMediaFileName), 30},
        {slotOf(&IRavel::SetRavelOption), 31},
        {slotOf(&IRavel::GetConnectStatus), 32},
        {slotOf(&IRavel::SetCanShoot), 33},
        {slotOf(&IRavel::IsCanShoot), 34},
        {slotOf(&IRavel::GetBufferCapacity), 35},
        {slotOf(&IRavel::SetBufferCapacity), 36},
        {slotOf(&IRavel::SetCommonModel), 37},
        {slotOf(&IRavel::GetOpenExCameraMode), 38},
        {slotOf(&IRavel::EnterCriticalSectionForBackup), 39},
        {slotOf(&IRavel::LeaveCriticalSectionForBackup), 40},
        {slotOf(&IRavel::SetMFAssistSupport), 41},
        {slotOf(&IRavel::RestoreMFAssistMode), 42},
        {slotOf(&IRavel::SetMFAssistStandard), 43},
        {slotOf(&IRavel::SetLiveviewSeamlessSupport), 44},
        {slotOf(&IRavel::SetRestartLiveviewForShooting), 45},
        {slotOf(&IRavel::SetErrorAnalyseAddictionSupport), 46},
        {slotOf(&IRavel::IsRetryWithErrorCode), 47},
        {slotOf(&IRavel::IsRetryBySetForceModeShoot), 48},
        {slotOf(&IRavel::SetShutDown), 49},
        {slotOf(&IRavel::SetTransferHEIFSupport), 50},
        {slotOf(&IRavel::SetLiveviewLocalSupport), 51},
        {slotOf(&IRavel::SetAbortGetCameraCondition), 52},
        {slotOf(&IRavel::GetAbortReadImage), 53},
        {slotOf(&IRavel::SetAbortReadImage), 54},
        {slotOf(&IRavel::SetBulkGettingProperties), 55},
        {slotOf(&IRavel::GetBulkGettingProperties), 56},
        {slotOf(&IRavel::SetCameraConditionCopy), 57},
        {slotOf(&IRavel::GetWifiConnected), 58},
        {slotOf(&IRavel::SetIntervalWifiSessionThread), 59},
        {slotOf(&IRavel::SetGetLiveviewDataSupport), 60},
        {slotOf(&IRavel::SetSettingDisconnect), 61},
        {slotOf(&RavelProbe::next), 64},  // 62 and 63 are the destructor's two entries
    };
    // Checks every row even after a mismatch. A failure prints only the two numbers, so the
    // expected slot identifies the row. An inserted operation shows as a run of failures that are
    // each off by one, beginning where it was added.
    for (const auto& [slot, expected] : slots)
        EXPECT_EQ(slot, expected);
}

// Covers the 61 operations in slots 2 to 62, with the probe at 63 as the end of the table.
TEST(InterfaceSlots, SdkCallInterface)
{
    using I = IRavel_RSDKAPI;
    // The order within a group is not uniform. AE mode runs Cap, Get, Set in slots 4 to 6, while
    // dynamic range runs Cap, Set, Get in 31 to 33, and media record and backup settings also put
    // Set before Get. Tidying the header into one pattern would break callers that use these
    // numbers.
    const std::pair<long, long> slots[] = {
        {slotOf(&I::RVL_GetPriorityMode), 2},
        {slotOf(&I::RVL_SetPriorityMode), 3},
        {slotOf(&I::RVL_CapAEMode), 4},
        {slotOf(&I::RVL_GetAEMode), 5},
        {slotOf(&I::RVL_SetAEMode), 6},
        {slotOf(&I::RVL_CapLensZoomPos), 7},
        {slotOf(&I::RVL_GetLensZoomPos), 8},
        {slotOf(&I::RVL_SetLensZoomPos), 9},
        {slotOf(&I::RVL_CapAperture), 10},
        {slotOf(&I::RVL_GetAperture), 11},
        {slotOf(&I::RVL_SetAperture), 12},
        {slotOf(&I::RVL_CapShutterSpeed), 13},
        {slotOf(&I::RVL_GetShutterSpeed), 14},
        {slotOf(&I::RVL_SetShutterSpeed), 15},
        {slotOf(&I::RVL_CapSensitivity), 16},
        {slotOf(&I::RVL_GetSensitivity), 17},
        {slotOf(&I::RVL_SetSensitivity), 18},
        {slotOf(&I::RVL_CapWBMode), 19},
        {slotOf(&I::RVL_GetWBMode), 20},
        {slotOf(&I::RVL_SetWBMode), 21},
        {slotOf(&I::RVL_CapWBColorTemp), 22},
        {slotOf(&I::RVL_GetWBColorTemp), 23},
        {slotOf(&I::RVL_SetWBColorTemp), 24},
        {slotOf(&I::RVL_CapExposureBias), 25},
        {slotOf(&I::RVL_GetExposureBias), 26},
        {slotOf(&I::RVL_SetExposureBias), 27},
        {slotOf(&I::RVL_CapMeteringMode), 28},
        {slotOf(&I::RVL_GetMeteringMode), 29},
        {slotOf(&I::RVL_SetMeteringMode), 30},
        {slotOf(&I::RVL_CapDynamicRange), 31},
        {slotOf(&I::RVL_SetDynamicRange), 32},
        {slotOf(&I::RVL_GetDynamicRange), 33},
        {slotOf(&I::RVL_CapForceMode), 34},
        {slotOf(&I::RVL_SetForceMode), 35},
        {slotOf(&I::RVL_CapDriveMode), 36},
        {slotOf(&I::RVL_GetDriveMode), 37},
        {slotOf(&I::RVL_SetDriveMode), 38},
        {slotOf(&I::RVL_CapMode), 39},
        {slotOf(&I::RVL_GetMode), 40},
        {slotOf(&I::RVL_SetMode), 41},
        {slotOf(&I::RVL_CapRelease), 42},
        {slotOf(&I::RVL_CapReleaseEx), 43},
        {slotOf(&I::RVL_GetReleaseStatus), 44},
        {slotOf(&I::RVL_CapProp), 45},
        {slotOf(&I::RVL_GetProp), 46},
        {slotOf(&I::RVL_SetProp), 47},
        {slotOf(&I::RVL_ReadImageInfo), 48},
        {slotOf(&I::RVL_ReadImage), 49},
        {slotOf(&I::RVL_ReadPreview), 50},
        {slotOf(&I::RVL_GetErrorNumber), 51},
        {slotOf(&I::RVL_GetBufferCapacity), 52},
        {slotOf(&I::RVL_CapMediaRecord), 53},
        {slotOf(&I::RVL_SetMediaRecord), 54},
        {slotOf(&I::RVL_GetMediaRecord), 55},
        {slotOf(&I::RVL_GetDeviceInfo), 56},
        {slotOf(&I::RVL_GetDeviceInfoEx), 57},
        {slotOf(&I::RVL_GetFirmwareVersion), 58},
        {slotOf(&I::RVL_GetLensInfo), 59},
        {slotOf(&I::RVL_GetLensVersion), 60},
        {slotOf(&I::RVL_SetBackupSettings), 61},
        {slotOf(&I::RVL_GetBackupSettings), 62},
        {slotOf(&RsdkApiProbe::next), 63},
    };
    // The last row fails when an operation is appended to the interface without a row here, so the
    // table cannot silently fall behind the header.
    for (const auto& [slot, expected] : slots)
        EXPECT_EQ(slot, expected);
}
