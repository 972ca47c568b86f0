#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "models/CKVCameraDependent.h"

// The capability bits of a profile, as "0 1 3-11 22": single bits and runs, in increasing order.
inline std::string BitsOf(const CKVCameraDependent& profile)
{
    std::vector<int> bits;
    for (int bit = 0; bit < 128; ++bit)
        if (profile.HasCapability(bit))
            bits.push_back(bit);
    std::ostringstream text;
    for (std::size_t i = 0; i < bits.size();) {
        std::size_t end = i;
        while (end + 1 < bits.size() && bits[end + 1] == bits[end] + 1)
            ++end;
        text << (i ? " " : "") << bits[i];
        if (end > i)
            text << "-" << bits[end];
        i = end + 1;
    }
    return text.str();
}

// The number of rows of a property, or -1 when the profile lacks it.
inline long RowCount(const CKVCameraDependent& profile, const char* prop)
{
    long count = -1;
    return profile.GetCapValues(prop, nullptr, &count, nullptr) == 0 ? count : -1;
}

// One column of a property's rows ("_VAL" by default); empty when the read fails.
inline std::vector<long> ColumnOf(const CKVCameraDependent& profile, const char* prop, const char* column = nullptr)
{
    long count = RowCount(profile, prop);
    if (count < 0)
        return {};
    std::vector<long> values(static_cast<std::size_t>(count));
    if (profile.GetCapValues(prop, column, &count, values.data()) != 0)
        return {};
    return values;
}
