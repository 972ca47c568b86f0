#pragma once
// What crosses between the bridge and its host besides the records: the bridge's results, the notification
// callback with every event the bridge sends, the interface kinds of CreateIF and the option word's bits.
#include <cstdint>

#include "sdk/RSDKTypes.h"

// The session state behind the host's handle; the host holds it only as an opaque pointer.
struct _RAVEL_INFO;

// Results of the bridge's exports (32-bit signed).
enum : int {
    RAVEL_OK = 0,
    RAVEL_ERR_FAILED = -1,     // generic failure (SDK not bound, no camera open for ReadImage, image handed off)
    RAVEL_ERR_THREAD = -3,     // the session thread could not be started
    RAVEL_ERR_NO_HANDLE = -4,  // *handle is NULL, or no camera open for the condition and connection exports
    RAVEL_ERR_SDK = -5,        // an SDK call failed with an error number other than busy
    RAVEL_ERR_IMAGE = -6,      // image or live-view data could not be read
    RAVEL_ERR_LOCKED = -13,    // the single-instance lock file is held
    RAVEL_ERR_SKIPPED = -14,   // ReadImage deleted the image on the camera without transfer
    RAVEL_ERR_BUSY = -100,     // SDK error number 0x1006 (camera busy); Exit when the session thread did not end
};

// The kind of an image file, numbered as the ReadImage export's format.
enum ImageFormat : std::int32_t { IMAGE_FORMAT_JPEG = 0, IMAGE_FORMAT_RAW = 1, IMAGE_FORMAT_HEIF = 2 };

// The host's callback: the current camera handle, the event and the context given to Init. Called synchronously
// on the thread that runs bridge code; the result is not used.
typedef long (*NotifyProc)(RSDK_HANDLE camera, long event, void* context);

// Events the bridge sends.
enum : long {
    NOTIFY_LIVEVIEW_FRAME = 3,       // a live-view frame was read into the double buffer (or its read failed)
    NOTIFY_DISCONNECTED = 7,         // the camera is closed; sent before the SDK close, with the old handle
    NOTIFY_CONNECTED = 100,          // a camera is open: device record, settings and image texts are read
    NOTIFY_PROPERTY_WRITTEN = 103,   // the settings were written through the settings interface
    NOTIFY_PROPERTY_READ = 104,      // the settings were read through the settings interface
    NOTIFY_RELEASE_STARTED = 107,    // a release began
    NOTIFY_BUFFER_CAPACITY = 111,    // the camera's buffer counts were refreshed
    NOTIFY_IMAGES_SKIPPED = 112,     // images of a kind not transferred were deleted; a skip counter stands at 2
    NOTIFY_TRANSFER_RESUMED = 113,   // an image of a transferred kind arrived after NOTIFY_IMAGES_SKIPPED
    NOTIFY_PRIORITY_RESTORED = 119,  // the camera's priority mode differed from the host's and was set back
    NOTIFY_SHUTTER_RELEASED = 123,   // the full-press stage of a release was issued and the camera is capturing
};

// Interface kinds of CreateIF.
enum : long {
    RAVEL_IF_PROPERTY = 1,  // IRavel_Property
    RAVEL_IF_MAIN = 2,      // IRavel
    RAVEL_IF_RSDKAPI = 3,   // IRavel_RSDKAPI
};

// Bits of the option word that tells the bridge which host product it serves (SetRavelOption).
enum : unsigned long {
    OPTION_MAIN_PROGRAM = 0x1,  // the menu-bar application
    OPTION_PRO_PLUGIN = 0x10,   // the professional plug-in: only cameras whose model name holds "VLM"
};

// Bits of the settings' connection type.
enum : long {
    RAVEL_CONNECT_USB = 0x1,
    RAVEL_CONNECT_NETWORK_DETECT = 0x10,   // network by detection, the last camera's address remembered
    RAVEL_CONNECT_NETWORK_ADDRESS = 0x20,  // network at the address of the settings
};
