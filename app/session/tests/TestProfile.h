#pragma once
// A model profile of the test's own: capability bits and table rows chosen per test, put in place of the profile
// the factory made for the connected simulator (the session owns it from then on).
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "models/CKVCameraDependent.h"

// A table row: its selectors ("_VAL", "_PARAM1" ...) in order, then its values.
inline CapabilityRow ProfileRow(std::initializer_list<long> selectors,
                                const std::vector<std::pair<const char*, long>>& values)
{
    static const char* const names[] = {"_VAL", "_PARAM1", "_PARAM2", "_PARAM3", "_PARAM4"};
    CapabilityRow row;
    std::size_t i = 0;
    for (long s : selectors)
        row[names[i++]] = s;
    for (const auto& [key, value] : values)
        row[key] = value;
    return row;
}

class TestProfile : public CKVCameraDependent {
public:
    TestProfile(std::initializer_list<int> bits = {}, std::int64_t commonModel = 0)
    {
        for (int bit : bits)
            m_capabilityMask[bit / 64] |= std::uint64_t{1} << (bit % 64);
        m_bCommonModel = static_cast<std::uint8_t>(commonModel);
    }
    const char* GetModelName() const override { return "test"; }
    void ApplyDefaultFeatures() override {}

    TestProfile& rows(const std::string& property, std::vector<CapabilityRow> list)
    {
        m_capabilityTable[property] = std::move(list);
        return *this;
    }
};
