#pragma once
// A model profile of the test's own: capability bits and table rows chosen per test, put in place of the profile
// the factory made for the connected simulator (the session owns it from then on).
#include <initializer_list>
#include <string>

#include "models/CKVCameraDependent.h"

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
