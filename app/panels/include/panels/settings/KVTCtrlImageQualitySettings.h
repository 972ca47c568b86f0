#pragma once
// The image-quality panel: the camera's image size and quality, file format, picture look, tone, colour,
// sharpness, noise reduction, dynamic range, grain and the other picture settings, each a family of five
// operations (value, its key, the supported values and their keys, and a setter); the grain code that some models
// compose of a strength and a size; and the two-axis monochrome tint with the 37 x 37 grid it is chosen on.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "panels/settings/KVTSettingsPanel.h"

struct DevicePropDescLists2;

struct ColorMonochromeCell {
    float left, top, width, height, centerX, centerY;
    std::int32_t wc, mg;  // the column's and the row's value
};

// The square marking the current tint on the grid; a zero rectangle when it lies on no cell.
struct ColorMonochromeMarker {
    std::int64_t wc = 0, mg = 0;
    float left = 0, top = 0, width = 0, height = 0;
};

// A row of the grain composition: the camera's code and the size and strength it stands for.
struct GrainEffectComposition {
    std::int64_t code;
    std::uint16_t size;
    std::uint16_t strength;
};

// The families whose operations follow the common pattern: their name, and the setter each takes.
// clang-format off
#define IMAGE_QUALITY_STANDARD_FAMILIES(X)                                                                             \
    X(ImageFormat) X(DynamicRange) X(ClarityMode) X(BlueEffect) X(LookMode) X(BlackImageTone) X(WideDynamicRange)    \
    X(RAWCompression) X(Shadowing) X(SmoothSkinEffect) X(HighLightTone) X(ShadowTone) X(Color) X(Sharpness)           \
    X(NoiseReducation) X(LongExposureNR) X(ColorSpace)
// clang-format on

class PANELS_API KVTCtrlImageQualitySettings : public KVTSettingsPanel {
public:
    static constexpr int kColorGridSide = 37;
    static constexpr int kColorGridCells = kColorGridSide * kColorGridSide;
    static const std::array<GrainEffectComposition, 6> kGrainComposition;

    KVTCtrlImageQualitySettings();

    void OnNotify(std::uint64_t code, std::uint64_t param) override;
    bool CheckAvailable(long priorityMode, const RSDK_DeviceInformation* device) override;
    void CollectMonitorProperties(PropKeyList& watched) override;

    IMAGE_QUALITY_STANDARD_FAMILIES(SETTINGS_PANEL_FAMILY)

    long GetImageSize() { return CachedValue("ImageSize"); }
    std::string GetImageSizeName() { return CachedKey("ImageSize"); }
    std::vector<long> GetImageSizeValues() { return DescValues("ImageSize"); }
    std::vector<std::string> GetImageSizeNames() { return DescKeys("ImageSize"); }
    // Brackets the write itself, refills the values, tells the hub and brings a zoomed live view back to 100.
    void SetImageSize(long value);
    long GetImageQuality() { return CachedValue("ImageQuality"); }
    std::string GetImageQualityName() { return CachedKey("ImageQuality"); }
    std::vector<long> GetImageQualityValues() { return DescValues("ImageQuality"); }
    std::vector<std::string> GetImageQualityNames() { return DescKeys("ImageQuality"); }
    void SetImageQuality(long value);

    // Grain: on models that compose the code, the strength and the size it stands for.
    long GetGrainEffect();
    std::string GetGrainEffectName();
    std::vector<long> GetGrainEffectValues();
    std::vector<std::string> GetGrainEffectNames();
    void SetGrainEffect(long value) { SetStandard("GrainEffect", value); }
    long GetGrainEffectSize();
    std::string GetGrainEffectSizeName();
    std::vector<long> GetGrainEffectSizeValues();
    std::vector<std::string> GetGrainEffectSizeNames();
    // The code of that strength and size; only a refresh when no code has them.
    void SetGrainEffectBy(int strength, long size);
    // Whether this body's grain codes stand for a strength and a size.
    bool IsGrainEffectComposed() { return GrainComposed(); }

    // The monochrome tint (warm/cool and magenta/green, the camera's values, steps of 10).
    long GetColorMonochrome(long* wc, long* mg);
    std::string GetColorMonochromeName();
    long SetColorMonochrome(long wc, long mg, bool refreshOnFailure, bool updateCacheFirst);
    // The two axes' supported values (a copy), or null without a description.
    std::unique_ptr<DevicePropDescLists2> GetColorMonochromeRanges();
    long RefreshColorMonochromeDesc();
    bool IsColorMonochromeGridUsable();
    // Whether both axes' values lie on the grid (-180 to 180 in steps of 10); false without them or for an empty one.
    static bool IsColorMonochromeRangeUsable(const DevicePropDescLists2* ranges);
    void LayoutColorMonochromeGrid(float left, float top, float width, float height);
    ColorMonochromeMarker* SetColorMonochromeMarker(long wc, long mg);
    int FindColorMonochromeCell(long wc, long mg) const;
    int HitTestColorMonochromeGrid(double x, double y) const;
    int GetColorCellCount() const { return m_nColorCellCount; }
    const ColorMonochromeCell* GetColorCells() const { return m_pColorCells.get(); }

    bool IsQM1();
    bool IsCropModeOn();

    // The grain tables, for a model that composes grain codes or not.
    static long GrainStrengthOf(long code);
    static long GrainSizeOf(long code);
    // The filtered lists of an extended model: each table row's code when the description supports it, else 0,
    // each value once; the keys the same way with "" for an unsupported row.
    static std::vector<long> SupportedGrainParts(const std::vector<long>& codes, bool sizes);
    static std::vector<std::string> SupportedGrainPartKeys(const std::vector<long>& codes, bool sizes);

protected:
    ~KVTCtrlImageQualitySettings() override;

private:
    // The grain lists of both kinds: every table row on models without extended tables, the filtered rows on the
    // others (an empty list without a description).
    std::vector<long> GrainPartValues(bool sizes);
    std::vector<std::string> GrainPartKeys(bool sizes);
    bool GrainComposed();

    std::int32_t m_nColorCellCount = -1;
    std::unique_ptr<ColorMonochromeMarker> m_pColorMarker;
    std::unique_ptr<ColorMonochromeCell[]> m_pColorCells;
};
