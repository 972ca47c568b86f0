#pragma once
#include <cstdint>
#include <span>

// The generated profile data (*Data.inc) is made of these records; ApplyProfileStep carries one out.

struct TableWrite {
    enum Kind : std::uint8_t { kStore, kErase };
    const char* property;
    Kind kind;
    // The row keys, and the cells row by row, columns.size() per row. Empty for an erase.
    std::span<const char* const> columns;
    std::span<const std::int64_t> cells;
};

enum class ProfileField : std::uint8_t {
    kAutoWBType,
    kAspectParam,
    kPerformanceSettingsType,
    kBatteryReportType,
    kCommonModel,
    kMonochromeToneExclusive,
};

struct ProfileFieldValue {
    ProfileField field;
    std::int64_t value;
};

struct ProfileStep {
    // Each mask word becomes (word AND keep) OR set.
    std::uint64_t keep[2];
    std::uint64_t set[2];
    std::span<const ProfileFieldValue> fields;
    std::span<const TableWrite> writes;
};
