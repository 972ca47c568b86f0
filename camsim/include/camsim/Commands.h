#pragma once
// The camsim command's interface: its command line and the commands it reads from standard input, one per line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "camsim/Simulator.h"

namespace camsim {

struct Command {
    enum class Kind {
        None,
        Shoot,
        Unplug,
        Plug,
        Set,
        Get,
        Fail,
        DropAfter,
        LiveView,
        AfResult,
        WbResult,
        FirmwareResult,
        BufferFrames,
        ShortData,
        ShootEvery,
        Stall,
        MakerNote,
        ObjectExtension,
        OriginByte,
        ImageBytes,
        UsbStall,
        UsbTimeout,
        History,
        HistoryClear,
        FailWrite,
        FailRead,
        LiveViewFps,
        LiveViewBytes,
        LiveViewStats,
        SubjectFocus,
        Lens,
        BulbEnd,
        Quit
    };
    Kind kind = Kind::None;              // None: an empty line
    std::optional<ImageKind> imageKind;  // shoot [KIND]
    std::uint16_t property = 0;          // set / get / fail-write / fail-read
    std::uint32_t index = 0;             // set / get PROP[INDEX]: one value of an indexed property
    std::string value;                   // set: the rest of the line (a number or a text); object-extension;
                                         // lens: the lens's name
    std::uint16_t operation = 0, response = 0;
    int count = 1;                             // fail, fail-write, fail-read: how many times (0 clears it)
    std::uint64_t bytes = 0;                   // drop-after, short-data, image-bytes, usb-stall, usb-timeout; stall: ms
    std::uint32_t milliseconds = 0;            // usb-timeout (0: until the host cancels)
    double seconds = 0;                        // shoot-every (0 stops); live-view-fps: frames per second
    AfOutcome afOutcome = AfOutcome::Success;  // af-result success|failure|no-move
    std::uint16_t number = 0;                  // wb-result STATUS, buffer-frames N, origin-byte N
    bool fails = false;                        // firmware-result done|fail
    bool enabled = false;                      // maker-note on|off
    std::int64_t position = 0;                 // subject-focus N
};

// Parses one input line; nullopt with a reason for anything malformed. Codes are decimal or 0x hex.
std::optional<Command> parseCommand(const std::string& line, std::string* error);

// Parses the arguments after the program name:
//   [--model NAME] [--serial TEXT] [--ptpip IPV4] [--usb SOCKET] [--kind jpeg|raw|heif|raw+jpeg|raw+heif]
//   [--image-bytes N] [--shoot-every SECONDS] [--live-view-fps N] [--live-view-bytes N]
// At least one of --ptpip and --usb is required; a model must be one of the bodies camsim/UsbIds.h lists.
std::optional<Options> parseArguments(const std::vector<std::string>& args, std::string* error);
// Whether the arguments ask for the usage (--help or -h), whatever else they hold.
bool asksForHelp(const std::vector<std::string>& args);

// The models --model takes, comma-separated.
std::string modelList();

const char* usageText();

}  // namespace camsim
