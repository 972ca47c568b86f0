#pragma once
// Operations on the value-key tables and on property descriptions: the property-name hash by which the
// application dispatches on names, the code-to-key lookup, the builders that give a description's values
// their keys, the number formatters, the table-order comparators and the focus-area and media predicates.
// None of them fails: a missing entry gives the empty key or false.
#include "props/DevicePropDesc.h"
#include "props/PropValueKeyTables.h"

#include <cstdint>
#include <iterator>
#include <string>

// Folds the name from its last character back to start, from 5381: h = h * 33 XOR c, with c each byte taken
// as a signed char, in wrapping 64-bit arithmetic. Names are compared by this hash only.
std::uint64_t HashPropName(const char* name, std::size_t start = 0);

// The key of the first row with this code; "" (never nullptr) when no row has it.
const char* FindKeyByCode(const PropValueKey* table, std::int64_t code);

// The number of rows before the end row.
long KeyTableRowCount(const PropValueKey* table);

// Every row's text becomes a copy of its key. Writes the table: callers serialise.
void InitKeyTableTexts(PropValueKey* table);

// Appends every row's key and code to the description, in row order.
void AppendKeyTableToDesc(const PropValueKey* table, DevicePropDesc& desc);

// Whether the camera session's model is an extended-property model, whose value lists are put into table
// order. The session installs the question when it is created; without one, lists keep the camera's order.
using ExtendedPropertyModelQuery = bool (*)();
void SetExtendedPropertyModelQuery(ExtendedPropertyModelQuery query);
// The installed question's answer (false without one). It may wait for the session's locks.
bool IsExtendedPropertyModelOrder();

// Gives every value of desc its key from the table; each row it names gets its text.
//  - Camera order (keepOrder, or not an extended-property model): values stay as they are; a value without a
//    row gets "".
//  - Table order: the values the table knows come first in row order, then every other value once, in the
//    camera's order, with "". A table with two rows of one code lists that code twice.
// Writes the table's text column: callers serialise. A caller that serialises with a lock of its own answers the
// extended-model question before taking it and passes the answer: the question may wait for the session's
// locks, and a main thread that waits runs queued work, which may build descriptions too.
void SetDescNamesFromKeyTable(PropValueKey* table, DevicePropDesc& desc, bool keepOrder);
void SetDescNamesFromKeyTable(PropValueKey* table, DevicePropDesc& desc, bool keepOrder, bool extendedModel);

// Appends one key per value, formatted with a printf format that takes one int ("%dK" gives "5500K").
void SetDescNamesByFormat(const char* format, DevicePropDesc& desc);

// A value in hundredths (an F-number times 100) as the camera shows it: 0 "0", 100 "1.0", 1100 "11",
// 560 "5.6", 95 "0.95". A negative value is written as "-" and the text of its magnitude.
void FormatHundredthsText(std::int64_t value, std::string& out);
// 65535 "AUTO", anything else "<value>%".
void FormatPercentText(std::int64_t value, std::string& out);
void SetDescNamesAsHundredths(DevicePropDesc& desc);
void SetDescNamesAsPercent(DevicePropDesc& desc);

// A code's rank is the index of its first row among the first n rows, n when none has it: true when *a ranks
// before *b. Always false for n < 1.
bool TableOrderLess(const long* a, const long* b, const PropValueKey* table, long n);

// TableOrderLess bound to one table with its row count, for sorting a value list into that table's order.
template <const PropValueKey* Table, long Rows>
struct KeyTableOrderLess {
    bool operator()(const long* a, const long* b) const { return TableOrderLess(a, b, Table, Rows); }
    bool operator()(const long& a, const long& b) const { return TableOrderLess(&a, &b, Table, Rows); }
};
using AEModeOrderLess = KeyTableOrderLess<AEModeKeyTable, std::size(AEModeKeyTable) - 1>;
using SensitivityOrderLess = KeyTableOrderLess<SensitivityKeyTable, std::size(SensitivityKeyTable) - 1>;
using WBModeOrderLess = KeyTableOrderLess<WBModeKeyTable, std::size(WBModeKeyTable) - 1>;
using MeteringMode3OrderLess = KeyTableOrderLess<MeteringModeKeyTable3, std::size(MeteringModeKeyTable3) - 1>;
using MeteringMode4OrderLess = KeyTableOrderLess<MeteringModeKeyTable4, std::size(MeteringModeKeyTable4) - 1>;
using FocusMode3OrderLess = KeyTableOrderLess<FocusModeKeyTable3, std::size(FocusModeKeyTable3) - 1>;
using FocusMode2OrderLess = KeyTableOrderLess<FocusModeKeyTable2, std::size(FocusModeKeyTable2) - 1>;
using AFMode4OrderLess = KeyTableOrderLess<AFModeKeyTable4, std::size(AFModeKeyTable4) - 1>;
using AFMode2OrderLess = KeyTableOrderLess<AFModeKeyTable2, std::size(AFModeKeyTable2) - 1>;
using AFMode3OrderLess = KeyTableOrderLess<AFModeKeyTable3, std::size(AFModeKeyTable3) - 1>;

// One custom focus-area size; the camera session keeps one per entry of FocusAreaCustomModes.
struct FocusAreaCustomSize {
    std::int64_t width;
    std::int64_t height;
};

// True when afMode is one of FocusAreaCustomModes.
bool IsFocusAreaCustomMode(long afMode);
// The size stored for afMode's custom mode: false, storing nothing, when afMode has none or its width or
// height is below 1; otherwise each non-null output receives its part.
bool GetFocusAreaCustomSize(const FocusAreaCustomSize (&sizes)[3], long afMode, long* width, long* height);
// A media slot's status allows recording: above 0 and neither 3 nor 9.
bool IsMediaStatusReady(long status);
