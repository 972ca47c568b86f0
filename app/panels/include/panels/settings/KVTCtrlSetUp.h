#pragma once
// The set-up panel: formatting a memory card, resetting the camera's settings, the date and time (its display
// format and the camera clock), the display mode, the frame guide, the performance setting, the lens zoom speed,
// the folder-name suffix and the file-name prefixes, and the camera's settings blob with the name of its backup
// file. Items that need live view paused or PC priority have it arranged around the write.
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "panels/settings/KVTSettingsPanel.h"

class PANELS_API KVTCtrlSetUp : public KVTSettingsPanel {
public:
    // The largest settings blob the panel takes from a camera; a larger reported size gives no blob.
    static constexpr long kMaxBackupSize = 16 * 1024 * 1024;
    // A blob holds its format version at byte 16 and a model name from byte 20: a shorter one is no backup.
    static constexpr long kBackupHeaderSize = 21;
    // The folder-name suffix holds this many characters.
    static constexpr std::size_t kFoldernameSuffixLength = 5;

    KVTCtrlSetUp();

    void OnNotify(std::uint64_t code, std::uint64_t param) override;
    bool CheckAvailable(long priorityMode, const RSDK_DeviceInformation* device) override;
    void CollectMonitorProperties(PropKeyList& watched) override;

    SETTINGS_PANEL_FAMILY(DispMMode)
    SETTINGS_PANEL_FAMILY(PerformanceSettings)
    SETTINGS_PANEL_FAMILY(LensZoomSpeed)

    long GetDateTimeDispFormat() { return CachedValue("DateTimeDispFormat"); }
    // Only the Q-M1 names its display format; empty on every other model.
    std::string GetDateTimeDispFormatName();
    std::vector<long> GetDateTimeDispFormatValues() { return DescValues("DateTimeDispFormat"); }
    std::vector<std::string> GetDateTimeDispFormatNames() { return DescKeys("DateTimeDispFormat"); }
    long SetDateTimeDispFormat(long value) { return WriteLong("DateTimeDispFormat", value); }

    long GetFrameGuideMode() { return CachedValue("FrameGuideMode"); }
    std::vector<long> GetFrameGuideModeValues() { return DescValues("FrameGuideMode"); }
    std::vector<std::string> GetFrameGuideModeNames() { return DescKeys("FrameGuideMode"); }
    void SetFrameGuideMode(long value) { WriteLong("FrameGuideMode", value); }

    std::vector<long> GetFormatMemoryCardValues() { return DescValues("FormatMemoryCard"); }
    // Formats the card in that slot, in PC priority for the write on models that switch to it; the write's result.
    long FormatMemoryCard(long slot);
    long FormatMemoryCard1() { return FormatMemoryCard(1); }
    long FormatMemoryCard2() { return FormatMemoryCard(2); }
    long FormatMemoryCard3() { return FormatMemoryCard(3); }
    std::vector<long> GetResetSettingValues() { return DescValues("ResetSetting"); }
    long ResetSetting(long value);
    // Whether the card in slot 1, 2 or 3 can record (a third slot only on models that have one).
    bool IsMediaReady(long slot);

    long SetCameraDateTime(const struct tm* time);
    // The date and time as the camera's display format shows it.
    std::string FormatDateTime(const struct tm* time);
    // The format a user interface uses for the display format.
    std::string GetDateTimeFormatString();
    static std::string FormatDateTimeAs(long displayFormat, const struct tm& time);
    static std::string DateTimeFormatStringOf(long displayFormat);

    // The first half of the camera's frame-guide grid record into out (112 bytes), when the cache holds it.
    long GetFrameGuideGridInfo(void* out);
    long StartFrameGuideLiveView();
    void EndFrameGuideLiveView();

    // The suffix into text (size bytes, terminated), the number into *number; -1 when not read.
    long GetFoldernameSuffix(char* text, std::size_t size, std::int64_t* number);
    // Writes the suffix, cut to 5 characters; the write's result.
    long SetFoldernameSuffix(const char* text, std::int64_t number = 0);
    // The prefix read from the camera into out (size bytes, terminated); -1 when not read.
    long GetSRGBFilenamePrefix(char* out, std::size_t size);
    long GetAdobeRGBFilenamePrefix(char* out, std::size_t size);
    long SetSRGBFilenamePrefix(const char* text);
    long SetAdobeRGBFilenamePrefix(const char* text);
    void SetForceMode();

    long PauseLiveView();
    long ResumeLiveView();

    // The camera's settings blob, read under lock 7 in PC priority; null on any failure.
    std::unique_ptr<std::uint8_t[]> GetBackupSettings(long* size);
    // Sends a blob back: -1 with *formatError 1, the camera untouched, for a blob too short for its header or one
    // the format check refuses; *formatError 1 also when the camera refuses it as of the wrong format.
    long SetBackupSettings(const std::uint8_t* blob, long size, int* formatError);
    // The suggested file name: the camera's maker and model and the local time, one safe path component of at most
    // 255 bytes; only the camera's texts are cut to fit, so that it always ends in the time and ".dat".
    std::string GetBackupFileName();
    static std::string BackupFileNameOf(const std::string& manufacturer, const std::string& model,
                                        const struct tm& local);
    static std::vector<std::string> GetBackupModeNames() { return {"READ", "SAVE"}; }

    bool IsQM1();
    bool IsQV1();
    long GetPropCode4076(long a, long b, long c, long d);
    long RefreshPropDesc(const char* name);

    bool IsFrameGuideLiveViewStarted() const { return m_bLiveViewStartedForFrameGuide; }
    bool IsFrameGuidePriorityChanged() const { return m_bPriorityChangedForFrameGuide; }

protected:
    ~KVTCtrlSetUp() override = default;

private:
    long ReadPrefix(const char* name, char* out, std::size_t size);
    long WriteString(const char* name, const char* text);
    long CurrentPriority();
    // Live view started again after a blob was sent, or the hub's live view stopped when it does not start.
    void RestartLiveViewAfterBackup();

    bool m_bLiveViewWasOn = false;
    std::int64_t m_lSavedZoom = 1;
    bool m_bPriorityChangedForFrameGuide = false;
    bool m_bLiveViewStartedForFrameGuide = false;
};
