#pragma once
// The records that the SDK's change reporting hands to a model-dependent module, in the SDK's layout.
#include <cstddef>
#include <cstdint>

namespace ombrix::module {

// One recorded property change (12 bytes): code, value as a signed 32-bit int, a word the SDK leaves 0.
struct PropData {
    std::uint16_t code;
    std::int32_t value;
    std::uint32_t reserved;
};
static_assert(sizeof(PropData) == 12);
static_assert(offsetof(PropData, value) == 4);

#pragma pack(push, 1)
// One reported setting: the API code of the export that reads it, then ten values (unused ones 0).
struct ChangedPropertyEntry {
    std::int64_t apiCode;
    std::int64_t values[10];
};
// The changed-property record: a count, then room for kChangedPropertyRoom entries (17602 bytes).
constexpr std::size_t kChangedPropertyRoom = 200;
struct ChangedPropertyRecord {
    std::uint16_t count;
    ChangedPropertyEntry entries[kChangedPropertyRoom];
};
#pragma pack(pop)
static_assert(sizeof(ChangedPropertyEntry) == 88);
static_assert(sizeof(ChangedPropertyRecord) == 17602);

} // namespace ombrix::module
