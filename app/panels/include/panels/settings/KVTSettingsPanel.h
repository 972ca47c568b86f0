#pragma once
// What the settings panels (image quality, shooting settings, set-up, finder grid and the status panels) share
// over KVTController: the five operations of a property family over the two caches, the standard write with its
// refresh rules, and the show flag that puts a panel's watched properties at the front of the list once.
#include <cstdint>
#include <string>
#include <vector>

#include "panels/framework/KVTController.h"

class PANELS_API KVTSettingsPanel : public KVTController {
public:
    explicit KVTSettingsPanel(std::uint32_t controlId) : KVTController(controlId) {}

    // Showing the panel also brings its watched properties to the front of the next collection.
    void SetShowCtrl(bool show) override;
    // The flag, then the report that the panel did it.
    void Enable() override;
    void Disable() override;

    // The five operations of a family over the caches: the cached long (-1 unread), its value key ("" unread), and
    // the supported values and keys of the cached description (empty without one). The description lookups never
    // fetch: they enter a null description for a name the cache lacks, which the next refill reads.
    long CachedValue(const char* name) { return GetPropValue(name); }
    std::string CachedKey(const char* name);
    std::vector<long> DescValues(const char* name);
    std::vector<std::string> DescKeys(const char* name);

protected:
    ~KVTSettingsPanel() override = default;

    // Whether the cache holds a description of name (entering a null one when absent).
    bool HasDesc(const char* name);
    // One long written with the busy codes around it (5000 ms); the entry's result.
    long WriteLong(const char* name, long value, bool notify = true);
    // The standard setter: no description refreshes the panel (101 into its own OnNotify) instead of writing; a
    // write answered -1 refreshes it too; any other answer, on models with extended property tables, refreshes
    // that one cached value from the session's condition cache.
    void SetStandard(const char* name, long value);
    // After a write that did not fail: the one cached value again from the session (extended models only).
    void RefreshCachedValue(const char* name);
    void SelfRefresh();
    // The value cache replaced by a fresh read of the session's default set of names (what it reads for an empty
    // map). The read is made into a map of its own, without the cache lock, and put in place whole: a refill that
    // begins while another is reading (on the main thread a wait inside the read turns the main loop, which can
    // deliver a settings change to this panel) empties nothing the other reads, and the cache keeps the read of
    // the refill that began last.
    void RefillValuesFromDefaultSet();
    // The check of a panel that changes shooting values: a model the system knows, and PC priority or a model that
    // switches to it for the write; then the base's answer.
    bool CheckAvailableForPCPriority(long priorityMode, const RSDK_DeviceInformation* device);
    // The framework's disable and enable requests into OnNotify; true when code was one of them.
    bool HandleEnableRequest(std::uint64_t code);
    // The names into the watched list while the panel is shown, at the front the first time after it was shown.
    void CollectShown(PropKeyList& watched, const std::vector<std::string>& names, bool frontOnce);
    bool TakeBringToFront();

private:
    bool m_bBringToFront = false;
    // The refills begun, and the one whose read the cache holds; both under m_csValueCache.
    std::uint64_t m_nRefillsBegun = 0;
    std::uint64_t m_nRefillKept = 0;
};

// Declares, inside a settings panel's class, the five operations of the family P over the caches and the standard
// write: GetP, GetPName, GetPValues, GetPNames and SetP.
#define SETTINGS_PANEL_FAMILY(P)                                                                                       \
    long Get##P() { return CachedValue(#P); }                                                                          \
    std::string Get##P##Name() { return CachedKey(#P); }                                                               \
    std::vector<long> Get##P##Values() { return DescValues(#P); }                                                      \
    std::vector<std::string> Get##P##Names() { return DescKeys(#P); }                                                  \
    void Set##P(long value) { SetStandard(#P, value); }
