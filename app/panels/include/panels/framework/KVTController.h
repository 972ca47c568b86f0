#pragma once
// The base of every panel that shows or changes camera properties: the camera session and two caches, each with
// its own lock, of property descriptions (the values a property supports, with their keys) and of current values.
// A lookup of a name the value cache lacks adds an unread entry (result -1), so that the next refill of the cache
// (CKVCamera::GetDeviceProps with the whole cache) reads that property too.
//
// The locks are recursive and are taken one after the other, never nested: the description lock first where a
// caller needs both. Without a camera session every helper answers as for an unread property and writes nothing.
#include <cstdint>
#include <string>

#include "panels/framework/KVTBase.h"
#include "platform/RavelCriticalSection.h"
#include "props/DevicePropDesc.h"
#include "props/DevicePropValue.h"

class CKVCamera;

class PANELS_API KVTController : public KVTBase {
public:
    explicit KVTController(std::uint32_t controlId);

    void OnNotify(std::uint64_t code, std::uint64_t param) override;
    // Only the flag; the concrete panels add their reports.
    void Enable() override;
    void Disable() override;
    void Refresh() override;

    // The cached value, or null while its result is not 0.
    DevicePropValue* FindPropValue(const std::string& name);
    // The cached long, or -1 while its result is not 0. A cached value of another kind throws (const char*).
    long GetPropValue(const char* name);
    // The index range of the supported values: 0 and count - 1. Either pointer may be null; neither is written when
    // no description can be had.
    void GetCapRange(const std::string& name, long* first, long* last);
    // The index of the current value among the supported values; 0 when the value is not valid or not a long, when
    // no description can be had, or when the value is not listed.
    long GetCapIndex(const std::string& name);
    static long IndexOfValue(const DevicePropValue* value, const DevicePropDesc* desc);
    // The position of the first value key equal to key; 0 when desc is null or none is.
    static long IndexOfKey(const std::string& key, const DevicePropDesc* desc);
    // Writes one long property and answers its result (0 success). The cache is not changed: the value arrives
    // with the next refill.
    long SetPropValue(const std::string& name, long value, long timeoutMs);
    // Writes the index-th supported value; -1, with nothing written, when no description can be had or the index is
    // not below the count. The write is made after the description lock is left.
    long SetPropByIndex(const std::string& name, std::uint64_t index, long timeoutMs);
    bool IsCameraConnected();
    void SetUserFlag(std::uint8_t value) { m_bUserFlag = value; }
    std::uint8_t GetUserFlag() const { return m_bUserFlag; }

    // Store a value that arrived by other means into the cached entry of that name with that result; nothing when
    // the cache has no entry of that name.
    void UpdatePropValue(const char* name, long value, long result);
    void UpdatePropValue(const char* name, const FocusAreaRecord& value, long result);
    void UpdatePropValue(const char* name, const WhiteBalanceTuneRecord& value, long result);
    void UpdatePropValue(const char* name, const FolderNameRecord& value, long result);
    void UpdatePropValue(const char* name, const FocusLimiterRecord& value, long result);
    void UpdatePropValue(const char* name, long first, long second, long result);  // ColorMonochrome

protected:
    ~KVTController() override;

    // The description of name from the cache, fetched from the camera on first use (flag passed on to the
    // session's fetch); null when none can be had. The caller holds m_csDescCache.
    DevicePropDesc* FindPropDesc(const std::string& name, bool flag = false);
    // The refill the panels run on connection and on changed settings: the descriptions are emptied (each is fetched
    // again on its next lookup), then every cached value is read again from the session's condition cache.
    void RefillCaches();

    CKVCamera* const m_pCamera;
    DevicePropDescMap m_DescCache;
    RavelCriticalSection m_csDescCache;
    DevicePropValueMap m_ValueCache;
    RavelCriticalSection m_csValueCache;
    std::uint8_t m_bUserFlag = 0;

private:
    template <typename Store>
    void UpdateCachedValue(const char* name, long result, Store store);
};
