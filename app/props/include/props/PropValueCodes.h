#pragma once
// The camera property values, modes and release codes that the session, the panels and the windows all write
// and compare, each named once here. The focus and AF modes are the codes of their value-key tables
// (PropValueKeyTables.inc); a test checks that the two agree. The release functions' meaning lies with the camera:
// only the values are fixed here.

// "FocusMode" (FocusModeKeyTable3: "KVCamera_FocusMode_MANUAL", "…_AF-S", "…_AF-C").
constexpr long kFocusModeManual = 0x1;
constexpr long kFocusModeAFS = 0x8001;
constexpr long kFocusModeAFC = 0x8002;

// "AFMode" (AFModeKeyTable4: "KVCamera_AFMode_MULTI", "…_SINGLE", "…_ZONE", "…_WIDETRACKING"). Single shares its
// code with AF-S, but the two are values of different properties.
constexpr long kAFModeMulti = 0x2;
constexpr long kAFModeSingle = 0x8001;
constexpr long kAFModeZone = 0x8002;
constexpr long kAFModeWideTracking = 0x8003;

// The application's priority mode (CKVCamera::SetAppCameraPriorityMode and GetAppCameraPriorityMode): who may
// change the camera's settings.
constexpr long kPriorityCamera = 1;
constexpr long kPriorityPC = 2;

// "ForceMode" is written with this value, and this time limit, before the computer takes the camera's settings
// over.
constexpr long kForceModeOn = 1;
constexpr long kForceModeTimeoutMs = 5000;

// Lock kinds of CKVCamera::EnterCriticalSectionForBackup and LeaveCriticalSectionForBackup, named by their users.
constexpr int kBackupLockImageRead = 1;       // the image thread, around each polling round
constexpr int kBackupLockShutdown = 3;        // the tether service's shut-down request
constexpr int kBackupLockConditionRound = 6;  // the camera-event thread, around each condition round
constexpr int kBackupLockEverything = 7;      // every lock: settings backup and restore, drive-mode changes

// Functions of the standard release (CKVCamera::Shoot).
enum CameraReleaseCode : long {
    RELEASE_AF_OFF = 1,           // let the AF lock go
    RELEASE_AE_OFF = 2,           // let the AE lock go
    RELEASE_HALF_PRESS_OFF = 4,   // back out of a half press (a bulb opening whose second stage failed)
    RELEASE_BULB_CLOSE = 12,      // close a bulb exposure; its picture follows
    RELEASE_MF_FOCUS_END = 0x10,  // second stage of a focus run in manual focus
    RELEASE_FOCUS_END = 0x20,     // second stage of a focus run in AF
    RELEASE_THIRD_OFF = 0x40,     // let the third lock go
    RELEASE_SINGLE_SHOT = 0x104,
    RELEASE_BULB_HALF_PRESS = 0x200,  // first stage of a bulb opening
    RELEASE_LOCKED_SHOT = 0x304,      // a single shot while the AF lock holds
    RELEASE_BULB_OPEN = 0x500,        // second stage: the exposure opens
    RELEASE_CUSTOM_WB = 0x8000,       // measure a custom white balance
    RELEASE_AE_LOCK = 0x9000,
    RELEASE_AF_LOCK = 0x9100,  // also the first stage of a focus run on the Q-Ar2
    RELEASE_THIRD_LOCK = 0x9200,
    RELEASE_FOCUS = 0x9300,     // first stage of a focus run in AF
    RELEASE_MF_FOCUS = 0xA000,  // first stage of a focus run in manual focus (also the manual-focus AF lock)
};

// Functions of the extended release (CKVCamera::ShootEx).
enum CameraReleaseExCode : long {
    RELEASE_EX_HALF_PRESS_OFF = 1,  // back out after a failed second stage
    RELEASE_EX_CLOSE = 3,           // close an exposure or a burst
    RELEASE_EX_HALF_PRESS = 0x10000,
    RELEASE_EX_FULL_PRESS = 0x20000,       // opens a bulb exposure or a continuous burst
    RELEASE_EX_FULL_PRESS_SHOT = 0x20003,  // a single shot without the first stage
    RELEASE_EX_SINGLE_SHOT = 0x30003,
    RELEASE_EX_FULL_RELEASE_BITS = 0x9000000,  // any of these bits makes a full release
};

// Bits of the camera property "ReleaseStatus".
enum CameraReleaseStatusBit : long {
    RELEASE_STATUS_EXPOSURE_EX_OPEN = 0x100,  // an exposure opened by the extended release is open
    RELEASE_STATUS_BULB_OPEN = 0x400,         // a bulb exposure opened by the standard release is open
    RELEASE_STATUS_THIRD_LOCK = 0x2000,
    RELEASE_STATUS_AE_LOCK = 0x4000,
    RELEASE_STATUS_AF_LOCK = 0x8000,
};
