#include "props/PropValueCodes.h"
#include "props/PropValueKeyTables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// The code of the row with this key; -1 when the table has none.
std::int64_t CodeOfKey(const PropValueKey* table, const char* key)
{
    for (; table->key; ++table) {
        if (std::strcmp(table->key, key) == 0)
            return table->code;
    }
    return -1;
}

}  // namespace

// The named modes are written to the camera and compared with what it reports, while the value keys name what it
// reports: the two must give every mode the same code, in each table that lists the mode.
TEST(PropValueCodes, TheNamedModesAreTheCodesOfTheirValueKeys)
{
    const struct {
        const PropValueKey* table;
        const char* key;
        long code;
    } rows[] = {
        {FocusModeKeyTable3, "KVCamera_FocusMode_MANUAL", kFocusModeManual},
        {FocusModeKeyTable3, "KVCamera_FocusMode_AF-S", kFocusModeAFS},
        {FocusModeKeyTable3, "KVCamera_FocusMode_AF-C", kFocusModeAFC},
        {FocusModeKeyTable2, "KVCamera_FocusMode_MANUAL", kFocusModeManual},
        {FocusModeKeyTable2, "KVCamera_FocusMode_AF-S", kFocusModeAFS},
        {AFModeKeyTable4, "KVCamera_AFMode_MULTI", kAFModeMulti},
        {AFModeKeyTable4, "KVCamera_AFMode_SINGLE", kAFModeSingle},
        {AFModeKeyTable4, "KVCamera_AFMode_ZONE", kAFModeZone},
        {AFModeKeyTable4, "KVCamera_AFMode_WIDETRACKING", kAFModeWideTracking},
        {AFModeKeyTable2, "KVCamera_AFMode_MULTI", kAFModeMulti},
        {AFModeKeyTable2, "KVCamera_AFMode_SINGLE", kAFModeSingle},
        {AFModeKeyTable3, "KVCamera_AFMode_SINGLE", kAFModeSingle},
        {AFModeKeyTable3, "KVCamera_AFMode_ZONE", kAFModeZone},
        {AFModeKeyTable3, "KVCamera_AFMode_WIDETRACKING", kAFModeWideTracking},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CodeOfKey(row.table, row.key), row.code) << row.key;
}
