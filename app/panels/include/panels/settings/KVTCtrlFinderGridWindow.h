#pragma once
// The finder-grid panel: which frame guide the camera's finder shows and the camera's custom guide-grid record, of
// which the host edits one half at a time on a working copy; whether the camera is in movie mode; and one setting of
// the host's grid window.
#include <cstdint>
#include <memory>

#include "panels/framework/KVTController.h"

class PANELS_API KVTCtrlFinderGridWindow : public KVTController {
public:
    static constexpr std::size_t kHalfSize = 112;

    KVTCtrlFinderGridWindow();

    void OnNotify(std::uint64_t code, std::uint64_t param) override;
    void CollectMonitorProperties(PropKeyList& watched) override;
    void RegisterSettings() override;

    void RefreshValues();
    long GetFrameGuideMode() { return GetPropValue("FrameGuideMode"); }
    void SetFrameGuideMode(long mode);
    // The working copy from the cache, zeroed first; false (and zeros) when the cache holds none.
    bool LoadGridInfo();
    // Half 1 or 2 into out (112 bytes); false without a working copy or for another kind.
    bool GetGridInfo(std::uint8_t* out, long kind) const;
    void SetGridInfo(long kind, const std::uint8_t* half);
    void WriteGridInfo();
    bool IsGridInfoSame() const;
    void ClearGridInfo();
    void SetCurrentDirection(std::uint32_t direction) { m_CurrentDirection = static_cast<std::int32_t>(direction); }
    std::uint32_t GetCurrentDirection() const { return static_cast<std::uint32_t>(m_CurrentDirection); }
    void SetForceEqualZoom(std::uint32_t value, std::uint32_t kind);
    bool IsMovieMode();
    // The movie-mode rule on the camera's values: a mode of 257 to 264 or 353 where the camera reports its mode,
    // else a drive mode of 8.
    static bool IsMovieModeValue(bool modeReported, long value);

protected:
    ~KVTCtrlFinderGridWindow() override;

private:
    std::unique_ptr<FrameGuideGridInfoRecord> m_pGridInfo;
    std::int32_t m_CurrentDirection = 1;
};
