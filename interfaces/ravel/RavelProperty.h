#pragma once
// The settings record that carries "settings.plist" between the bridge and its host: packed, little-endian,
// texts NUL-terminated UTF-8 in fixed arrays, the same in both deliverables.
#include <cstddef>
#include <cstdint>

// One keyboard shortcut entry; the host fills and uses these itself. Natural alignment inside the packed record.
struct _SHORTCUT_INFO {
    std::int32_t sFunction;
    char sKey[64];
    char sDefaultValue[64];
    char sValue[64];
    bool sReadOnly;
    std::int32_t sLinkageFunction;
};
static_assert(sizeof(_SHORTCUT_INFO) == 204);
static_assert(offsetof(_SHORTCUT_INFO, sKey) == 4);
static_assert(offsetof(_SHORTCUT_INFO, sDefaultValue) == 68);
static_assert(offsetof(_SHORTCUT_INFO, sValue) == 132);
static_assert(offsetof(_SHORTCUT_INFO, sReadOnly) == 196);
static_assert(offsetof(_SHORTCUT_INFO, sLinkageFunction) == 200);

constexpr std::size_t RAVEL_PATH_TEXT = 261;    // path and option texts, terminator included
constexpr std::size_t RAVEL_ADDRESS_TEXT = 16;  // the camera's IPv4 address text, terminator included
constexpr std::size_t RAVEL_SHORTCUT_COUNT = 32;

#pragma pack(push, 1)
struct _RAVEL_PROPERTY {
    bool boTransferJPEG;                           // "TransferJPEG": JPEG (and HEIF) images are handed to the host
    bool boTransferRAW;                            // "TransferRAW"
    bool boCardJPEG;                               // "CardJPEG": the camera records JPEG on its card
    bool boCardRAW;                                // "CardRAW"
    bool bFolderSync;                              // "FolderSync"
    bool bStorageSave;                             // "StorageSave"
    char ptchStorageSavePath[RAVEL_PATH_TEXT];     // "StorageSavePath"
    std::int32_t hgDispMode;                       // "hgDispMode"
    std::int32_t lvDispClickOpeMode;               // "lvDispClickOpeMode"
    std::int32_t lvImageAreaBackColor;             // "lvImageAreaBackColor"
    std::int64_t processId;                        // "ProcessId"
    bool bDisplayFramerate;                        // "DisplayFramerate"
    std::int64_t connectType;                      // "ConnectType": RAVEL_CONNECT_* bits
    std::int32_t wifiDetectionMethod;              // "WiFiDetectionMethod": 1 means ptchCameraIPAddress is the address
    char ptchCameraIPAddress[RAVEL_ADDRESS_TEXT];  // "CameraIPAddress"
    char ptchJPEGAppPath[RAVEL_PATH_TEXT];         // "JPEGAppPath"
    char ptchHEIFAppPath[RAVEL_PATH_TEXT];         // "HEIFAppPath"
    char ptchRAWAppPath[RAVEL_PATH_TEXT];          // "RAWAppPath"
    char ptchJPEGAppOption[RAVEL_PATH_TEXT];       // "JPEGAppOption"
    char ptchRAWAppOption[RAVEL_PATH_TEXT];        // "RAWAppOption"
    // Read from the file only (the bridge never writes them); -1 when the file does not set them.
    std::int64_t lIntervalWifiSession;
    std::int64_t lIntervalWifiCameraEvent;
    std::int64_t lIntervalWifiReadImageForPreview;
    std::int64_t lIntervalWifiReadImageForLiveviewL;
    std::int64_t lIntervalWifiReadImageForLiveviewM;
    std::int64_t lIntervalWifiReadImageForLiveviewS;
    std::int64_t lIntervalWifiGetCommand;
    std::int64_t lIntervalNewImagesForGetLiveviewData;
    _SHORTCUT_INFO sShortcutInfo[RAVEL_SHORTCUT_COUNT];  // the host's; the bridge neither reads nor writes it
};
#pragma pack(pop)

static_assert(sizeof(_RAVEL_PROPERTY) == 8213);
static_assert(offsetof(_RAVEL_PROPERTY, boTransferRAW) == 1);
static_assert(offsetof(_RAVEL_PROPERTY, boCardJPEG) == 2);
static_assert(offsetof(_RAVEL_PROPERTY, boCardRAW) == 3);
static_assert(offsetof(_RAVEL_PROPERTY, bFolderSync) == 4);
static_assert(offsetof(_RAVEL_PROPERTY, bStorageSave) == 5);
static_assert(offsetof(_RAVEL_PROPERTY, ptchStorageSavePath) == 6);
static_assert(offsetof(_RAVEL_PROPERTY, hgDispMode) == 267);
static_assert(offsetof(_RAVEL_PROPERTY, lvDispClickOpeMode) == 271);
static_assert(offsetof(_RAVEL_PROPERTY, lvImageAreaBackColor) == 275);
static_assert(offsetof(_RAVEL_PROPERTY, processId) == 279);
static_assert(offsetof(_RAVEL_PROPERTY, bDisplayFramerate) == 287);
static_assert(offsetof(_RAVEL_PROPERTY, connectType) == 288);
static_assert(offsetof(_RAVEL_PROPERTY, wifiDetectionMethod) == 296);
static_assert(offsetof(_RAVEL_PROPERTY, ptchCameraIPAddress) == 300);
static_assert(offsetof(_RAVEL_PROPERTY, ptchJPEGAppPath) == 316);
static_assert(offsetof(_RAVEL_PROPERTY, ptchHEIFAppPath) == 577);
static_assert(offsetof(_RAVEL_PROPERTY, ptchRAWAppPath) == 838);
static_assert(offsetof(_RAVEL_PROPERTY, ptchJPEGAppOption) == 1099);
static_assert(offsetof(_RAVEL_PROPERTY, ptchRAWAppOption) == 1360);
static_assert(offsetof(_RAVEL_PROPERTY, lIntervalWifiSession) == 1621);
static_assert(offsetof(_RAVEL_PROPERTY, lIntervalWifiCameraEvent) == 1629);
static_assert(offsetof(_RAVEL_PROPERTY, lIntervalWifiReadImageForPreview) == 1637);
static_assert(offsetof(_RAVEL_PROPERTY, lIntervalWifiReadImageForLiveviewL) == 1645);
static_assert(offsetof(_RAVEL_PROPERTY, lIntervalWifiReadImageForLiveviewM) == 1653);
static_assert(offsetof(_RAVEL_PROPERTY, lIntervalWifiReadImageForLiveviewS) == 1661);
static_assert(offsetof(_RAVEL_PROPERTY, lIntervalWifiGetCommand) == 1669);
static_assert(offsetof(_RAVEL_PROPERTY, lIntervalNewImagesForGetLiveviewData) == 1677);
static_assert(offsetof(_RAVEL_PROPERTY, sShortcutInfo) == 1685);
