#pragma once
// The overlay panel: the settings of a reference picture that the host draws semi-transparently over the live
// view, to line a new shot up with it. It holds the picture's file, its opacity, scale, rotation and offsets,
// whether it is shown and whether the overlay editing mode is on; it checks the ranges, keeps all but the editing
// mode in the settings file, and announces every change through the live-view hub (and most of them to its own
// host too). For a HEIF picture it hands the host the JPEG inside, through the bridge. Drawing is the host's.
//
// It registers with the live-view hub when made and withdraws when it goes. One thread: no locks.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "panels/framework/KVTController.h"
#include "panels/liveview/LiveViewPanelRoles.h"

class PANELS_API KVTCtrlOverlaySetting : public KVTController, public LiveViewOverlayRole {
public:
    // The path field's size; a path must fit with its terminator.
    static constexpr std::size_t kImagePathSize = 10240;
    // Overlay files larger than this are not read.
    static constexpr std::uint64_t kImageFileSizeLimit = 128ull << 20;
    static constexpr std::int32_t kDefaultAlpha = 50, kDefaultScale = 100;

    KVTCtrlOverlaySetting();

    // Every code to the host.
    void OnNotify(std::uint64_t code, std::uint64_t param) override;
    void Enable() override;
    void Disable() override;
    void RegisterSettings() override;
    // The stored values, each within its setter's range; one outside it takes its default. The offsets are
    // unbounded, as their setters take any value.
    void LoadSettings() override;

    // False, with nothing changed or announced, for a null path or one of kImagePathSize bytes or more.
    bool SetImagePath(const char* path);
    // A value outside its range (alpha 0 to 100, scale 25 to 400, rotation -180 to 180) changes and announces
    // nothing.
    void SetAlpha(std::uint32_t alpha);
    void SetScale(std::int32_t scale);
    void SetRotate(std::int32_t degrees);
    void SetMoveVertical(std::int32_t offset);
    void SetMoveHorizontal(std::int32_t offset);
    void SetMove(std::int32_t vertical, std::int32_t horizontal);
    void ShowOverlay();
    void HideOverlay();
    void OverlayModeOn();
    void OverlayModeOff();
    // Opacity, scale, rotation and both offsets back to their defaults, each announced; the path and the
    // switches stay.
    void ResetTransform();

    // The hub's test of the extension (KVTCtrlLiveview::IsHeifPath).
    bool IsHeifFile(const std::string& path) override;
    // The JPEG picture inside a HEIF file (new[] bytes, freed by the caller) and its size, or null.
    std::uint8_t* ReadHeifInJpeg(const std::string& path, long* size) override;
    // A whole overlay file, or nothing when it is no regular file, cannot be read or is larger than
    // kImageFileSizeLimit. A FIFO or a device in its place is refused at once, never waited on.
    static std::optional<std::vector<std::uint8_t>> ReadImageFile(const std::string& path);

    const char* GetImagePath() const { return m_OverlayImagePath; }
    bool IsOverlayOn() const { return m_OverlayImageOn != 0; }
    std::int32_t GetAlpha() const { return m_OverlayAlphaVal; }
    std::int32_t GetScale() const { return m_OverlayScaleVal; }
    std::int32_t GetRotate() const { return m_OverlayRotateVal; }
    std::int32_t GetMoveVertical() const { return m_OverlayMoveVerticalVal; }
    std::int32_t GetMoveHorizontal() const { return m_OverlayMoveHorizontalVal; }
    bool IsOverlayModeOn() const { return m_bOverlayModeOn != 0; }

protected:
    ~KVTCtrlOverlaySetting() override;

private:
    char m_OverlayImagePath[kImagePathSize] = {};
    std::uint8_t m_OverlayImageOn = 0;
    std::int32_t m_OverlayAlphaVal = kDefaultAlpha;
    std::int32_t m_OverlayScaleVal = kDefaultScale;
    std::int32_t m_OverlayRotateVal = 0;
    std::int32_t m_OverlayMoveVerticalVal = 0;
    std::int32_t m_OverlayMoveHorizontalVal = 0;
    std::uint8_t m_bOverlayModeOn = 0;
};
