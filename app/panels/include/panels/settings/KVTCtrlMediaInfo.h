#pragma once
// The media panel: for up to three card slots how many pictures still fit and each slot's status, the camera's
// recording destination and image quality, and the text a host shows for a slot. The panel keeps a property map of
// its own, refilled on connection and on changed settings, used under its lock (the refills arrive on the camera
// session's threads while a host reads on its own).
#include <string>

#include "panels/framework/KVTController.h"

class PANELS_API KVTCtrlMediaInfo : public KVTController {
public:
    // What the Q-M1 reports in slot 1 when it cannot count.
    static constexpr long kUncountedQM1 = 99999;

    KVTCtrlMediaInfo();

    void OnNotify(std::uint64_t code, std::uint64_t param) override;
    void CollectMonitorProperties(PropKeyList& watched) override;

    long GetMediaRecord() { return ReadLong("MediaRecord"); }
    long GetImageQuality() { return ReadLong("ImageQuality"); }
    long GetSlot1Remaining();
    long GetSlot2Remaining() { return Remaining(2); }
    long GetSlot3Remaining() { return Remaining(3); }
    long GetSlot1Status() { return Status(1); }
    long GetSlot2Status() { return Status(2); }
    long GetSlot3Status() { return Status(3); }
    std::string GetSlot1RemainingText() { return FormatRemaining(GetSlot1Status(), GetSlot1Remaining()); }
    std::string GetSlot2RemainingText() { return FormatRemaining(GetSlot2Status(), GetSlot2Remaining()); }
    std::string GetSlot3RemainingText() { return FormatRemaining(GetSlot3Status(), GetSlot3Remaining()); }
    static std::string FormatRemaining(long status, long remaining);
    static bool IsStatusAccepted(long mode, long status);
    bool IsSlot3Ready();

protected:
    ~KVTCtrlMediaInfo() override = default;

private:
    void MarkToRead();
    void Refill();
    // The entry of name (entered to be read when absent), or -1 while its result is not 0.
    long ReadLong(const char* name);
    long Remaining(int slot);
    long Status(int slot);

    DevicePropValueMap m_MediaProps;
    RavelCriticalSection m_csMediaProps;
};
