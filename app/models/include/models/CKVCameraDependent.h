#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/CriticalSection.h"

// One row of a capability list: "_VAL", the selectors "_PARAM1" to "_PARAM4" where the list has them, and the
// named values, each a signed 64-bit value.
using CapabilityRow = std::map<std::string, std::int64_t>;
// Per property name, its rows in the order the profile wrote them. A list whose rows hold only "_VAL" lists the
// codes of the values the model offers; the other lists hold geometry rows named by their selectors.
using ModelCapabilityTable = std::map<std::string, std::vector<CapabilityRow>>;

struct ProfileStep;

// A camera model profile: what differs from one model to another and what the camera cannot be asked for. The
// subclasses are pure data filled in by their constructors; the factory (CreateCameraDependent.h) picks one per
// connected camera. Apart from the capability bits a camera's API-code list adds at connection, a profile does
// not change after its constructor.
class CKVCameraDependent {
public:
    virtual ~CKVCameraDependent();
    CKVCameraDependent(const CKVCameraDependent&) = delete;
    CKVCameraDependent& operator=(const CKVCameraDependent&) = delete;

    // The model text the class serves.
    virtual const char* GetModelName() const = 0;
    // Sets the bits the model has when the camera cannot list its API codes.
    virtual void ApplyDefaultFeatures() = 0;
    // The AF-setting index of a model that does not keep AF settings per focus mode (capability bit 0 clear).
    virtual long GetDefaultAFModeIndex() const;

    // Two-call read of one column (null: "_VAL") of a property's rows: with values null *count becomes the number
    // of rows; otherwise *count is the capacity of values and stays as it is. 0, or -1 for a missing property, too
    // small a capacity or a row without the column (the values of the rows before it stay written).
    long GetCapValues(const char* prop, const char* column, long* count, long* values) const;
    // One named value of the first row whose selectors match: selectorCount values of type long follow, compared
    // with "_VAL", "_PARAM1", ... in this order. 0, or -1 for a missing property, no matching row or a matching
    // row without the name.
    long GetCapParam(const char* prop, const char* name, long* out, long selectorCount, ...) const;
    // Sets the capability bits of the API codes the camera lists; bits are only ever set.
    void SetCapabilityFromAPICodes(std::vector<long> apiCodes);

    // Capability bit 0-127; false outside that range.
    bool HasCapability(int bit) const;
    // Word 0 holds bits 0-63, word 1 bits 64-127.
    std::uint64_t GetCapabilityWord(int index) const;
    std::int64_t GetAutoWBType() const { return m_autoWBType; }
    std::int64_t GetAspectParam() const { return m_aspectParam; }
    std::int64_t GetPerformanceSettingsType() const { return m_performanceSettingsType; }
    std::int64_t GetBatteryReportType() const { return m_batteryReportType; }
    bool IsCommonModel() const { return m_bCommonModel != 0; }
    bool IsMonochromeToneExclusive() const { return m_bMonochromeToneExclusive != 0; }
    const ModelCapabilityTable& GetCapabilityTable() const { return m_capabilityTable; }

protected:
    CKVCameraDependent();
    // What one constructor adds to its parent's state: the mask operations, then the fields, then the table
    // writes, each replacing the whole list an ancestor stored under its property name.
    void ApplyProfileStep(const ProfileStep& step);

    ModelCapabilityTable m_capabilityTable;
    // Bit n is bit n mod 64 of word n / 64.
    std::uint64_t m_capabilityMask[2] = {0, 0};
    std::int64_t m_autoWBType = 1;
    std::int64_t m_aspectParam = 1;
    std::int64_t m_performanceSettingsType = 1;
    std::int64_t m_batteryReportType = 1;
    std::uint8_t m_bCommonModel = 0;
    std::uint8_t m_bMonochromeToneExclusive = 0;
    // Guards the table lookups.
    mutable CRITICAL_SECTION m_csTable;
};
