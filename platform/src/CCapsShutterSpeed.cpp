#include "platform/CCapsShutterSpeed.h"

namespace {

struct Row {
    std::int64_t code;
    std::int64_t exposureTime;
    const char* name;
};

// The rows come from tools/shutter/make_rows.py, which derives every code, D value and exposure time from the
// step lists with exact integer arithmetic; regenerate the file rather than editing it.
constexpr Row kRows[] = {
#include "ShutterSpeedRows.inc"
};

static_assert(sizeof(kRows) / sizeof(kRows[0]) == CCapsShutterSpeed::kRowCount, "shutter-speed row count");

}  // namespace

CCapsShutterSpeed::CCapsShutterSpeed()
{
    m_entries.reserve(kRowCount);
    for (const Row& row : kRows)
        m_entries.push_back(ShutterSpeedEntry{row.code, row.exposureTime, row.name});
}

const CCapsShutterSpeed& CCapsShutterSpeed::Shared()
{
    static const CCapsShutterSpeed table;
    return table;
}

const ShutterSpeedEntry* CCapsShutterSpeed::operator[](long code) const
{
    for (const ShutterSpeedEntry& entry : m_entries)
        if (entry.code == code)
            return &entry;
    return nullptr;
}
