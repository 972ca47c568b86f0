#pragma once
// The guideline panel: whether guide lines are drawn over the live view and in which of eight colours. It stores,
// keeps in the settings file and announces (through the live-view hub) its state; drawing is the host's. It
// registers with the hub when made and withdraws when it goes.
#include <cstdint>
#include <string>
#include <vector>

#include "panels/framework/KVTController.h"
#include "props/PropValueKeyTables.h"

// The guide-line colours, a value packing red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, ended by a
// row without a key. The keys are the host's localisation keys; each row's text is its key once the names have
// been listed.
extern PANELS_API PropValueKey GuidelineColorTable[8 + 1];

class PANELS_API KVTCtrlGuideline : public KVTController {
public:
    static constexpr std::uint64_t kDefaultColor = 16776960;  // yellow

    KVTCtrlGuideline();

    // Every code to the host.
    void OnNotify(std::uint64_t code, std::uint64_t param) override;
    void Enable() override;
    void Disable() override;
    void RegisterSettings() override;
    // A stored colour of no row of the table takes the default.
    void LoadSettings() override;

    void GuidelineOn();
    void GuidelineOff();
    // Any value is stored, one of no row included.
    void SetGuidelineColor(std::uint64_t color);
    bool IsGuidelineOn() const { return m_GuidelineOn != 0; }
    std::uint64_t GetGuidelineColor() const { return static_cast<std::uint64_t>(m_CurrentGidelineColor); }

    // The colours' names (the table's texts) and values, in table order.
    std::vector<std::string> GetColorNames();
    std::vector<long> GetColorValues();
    // The text of the row holding the current colour; empty for a colour of no row, and until the names were
    // listed once.
    std::string GetCurrentColorName();

protected:
    ~KVTCtrlGuideline() override;

private:
    std::uint8_t m_GuidelineOn = 0;
    std::int64_t m_CurrentGidelineColor = static_cast<std::int64_t>(kDefaultColor);
};
