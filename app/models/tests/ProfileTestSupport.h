#pragma once
#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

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

// A bit list written as "0, 1, 3 to 11, 22" in the form BitsOf gives.
inline std::string BitList(const std::string& list)
{
    std::vector<bool> set(128);
    std::istringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) {
        int first = 0, last = 0;
        std::istringstream words(item);
        std::string to;
        words >> first;
        last = (words >> to >> last) ? last : first;
        for (int bit = first; bit <= last; ++bit)
            set[static_cast<std::size_t>(bit)] = true;
    }
    std::vector<int> bits;
    std::ostringstream text;
    for (int bit = 0; bit < 128; ++bit) {
        if (!set[static_cast<std::size_t>(bit)] || (bit > 0 && set[static_cast<std::size_t>(bit - 1)]))
            continue;
        int end = bit;
        while (end + 1 < 128 && set[static_cast<std::size_t>(end + 1)])
            ++end;
        text << (text.tellp() > 0 ? " " : "") << bit;
        if (end > bit)
            text << "-" << end;
    }
    return text.str();
}

template <class Profile>
std::unique_ptr<CKVCameraDependent> Make()
{
    return std::make_unique<Profile>();
}

// The keys a class's constructor writes, each with its number of rows or values.
struct WrittenKeys {
    const char* className;
    std::unique_ptr<CKVCameraDependent> (*make)();
    std::vector<std::pair<const char*, long>> counts;
};

inline void ExpectWrittenKeys(const WrittenKeys& expected)
{
    SCOPED_TRACE(expected.className);
    auto profile = expected.make();
    for (const auto& [key, count] : expected.counts)
        EXPECT_EQ(RowCount(*profile, key), count) << key;
}

// Every row of a geometry list names the same keys, and no two rows have the same selector values.
inline void ExpectWellFormedLists(const CKVCameraDependent& profile)
{
    for (const auto& [key, rows] : profile.GetCapabilityTable()) {
        SCOPED_TRACE(key);
        std::vector<std::vector<std::int64_t>> selectors;
        for (const CapabilityRow& row : rows) {
            ASSERT_EQ(row.count("_VAL"), 1u);
            EXPECT_EQ(row.size(), rows.front().size());
            std::vector<std::int64_t> values;
            for (const char* selector : {"_VAL", "_PARAM1", "_PARAM2", "_PARAM3", "_PARAM4"})
                if (auto it = row.find(selector); it != row.end())
                    values.push_back(it->second);
            selectors.push_back(values);
        }
        if (rows.empty() || rows.front().size() == 1)
            continue;  // a value list
        std::sort(selectors.begin(), selectors.end());
        EXPECT_EQ(std::adjacent_find(selectors.begin(), selectors.end()), selectors.end());
    }
}

// One named value, or nothing when the lookup fails.
template <class... Selectors>
std::optional<long> Param(const CKVCameraDependent& profile, const char* prop, const char* name, Selectors... selectors)
{
    long out = 0;
    long result = profile.GetCapParam(prop, name, &out, static_cast<long>(sizeof...(selectors)),
                                      static_cast<long>(selectors)...);
    if (result != 0)
        return std::nullopt;
    return out;
}

// In a zoom list every row's zoom is that of the row with the same through-image zoom and an application factor
// of 1.0, times the row's own factor (100000000 = 1.0), to the nearest whole zoom code.
inline void ExpectZoomFactorsConsistent(const CKVCameraDependent& profile, const char* key)
{
    auto list = profile.GetCapabilityTable().find(key);
    if (list == profile.GetCapabilityTable().end())
        return;
    SCOPED_TRACE(key);
    for (const CapabilityRow& row : list->second) {
        const CapabilityRow* base = nullptr;
        for (const CapabilityRow& other : list->second)
            if (other.at("THROUGH_ZOOM") == row.at("THROUGH_ZOOM") && other.at("APP_ZOOM") == 100000000)
                base = base ? base : &other;
        ASSERT_NE(base, nullptr) << "zoom " << row.at("_VAL");
        const double zoom = static_cast<double>(base->at("_VAL")) * static_cast<double>(row.at("APP_ZOOM")) / 1e8;
        EXPECT_NEAR(static_cast<double>(row.at("_VAL")), zoom, 0.5) << "zoom " << row.at("_VAL");
    }
}

// A class's state right after its constructor, and lists that hold together.
struct ResultingState {
    const char* className;
    std::unique_ptr<CKVCameraDependent> (*make)();
    const char* bits;  // as BitList takes them
    std::int64_t autoWBType, aspectParam, performanceSettingsType, batteryReportType;
    bool commonModel, monochromeToneExclusive;
    long defaultAFModeIndex;
    const char* modelName;
    std::size_t keyCount;
};

inline void ExpectResultingState(const ResultingState& expected)
{
    SCOPED_TRACE(expected.className);
    auto profile = expected.make();
    EXPECT_EQ(BitsOf(*profile), BitList(expected.bits));
    EXPECT_EQ(profile->GetAutoWBType(), expected.autoWBType);
    EXPECT_EQ(profile->GetAspectParam(), expected.aspectParam);
    EXPECT_EQ(profile->GetPerformanceSettingsType(), expected.performanceSettingsType);
    EXPECT_EQ(profile->GetBatteryReportType(), expected.batteryReportType);
    EXPECT_EQ(profile->IsCommonModel(), expected.commonModel);
    EXPECT_EQ(profile->IsMonochromeToneExclusive(), expected.monochromeToneExclusive);
    EXPECT_EQ(profile->GetDefaultAFModeIndex(), expected.defaultAFModeIndex);
    EXPECT_STREQ(profile->GetModelName(), expected.modelName);
    EXPECT_EQ(profile->GetCapabilityTable().size(), expected.keyCount);
    ExpectWellFormedLists(*profile);
    ExpectZoomFactorsConsistent(*profile, "Zoom");
    ExpectZoomFactorsConsistent(*profile, "ZoomCropOn");
}

// A class whose features are fixed: ApplyDefaultFeatures leaves its bits as they are.
inline void ExpectFixedFeatures(const ResultingState& state)
{
    auto profile = state.make();
    profile->ApplyDefaultFeatures();
    EXPECT_EQ(BitsOf(*profile), BitList(state.bits)) << state.className;
}
