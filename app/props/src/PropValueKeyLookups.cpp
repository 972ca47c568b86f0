/*
 * Maps property codes to text keys through tables that end with a null key, and fills a
 * description's key list so that it runs parallel to its value list. When no table applies, keys
 * are formatted from the numbers instead. Sorting a description into table order depends on a
 * query installed at run time; without one the reported order stays. The remaining functions
 * classify focus modes and media status codes.
 */
#include "props/PropValueKeyLookups.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<ExtendedPropertyModelQuery> g_extendedPropertyModelQuery{nullptr};

bool Contains(const std::vector<long>& values, long value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

// Hashes the part of name from start to the terminator, last character first, so start must not
// lie beyond the terminator. An empty part gives 5381, and "a" gives (5381 * 33) ^ 97 = 177604.
std::uint64_t HashPropName(const char* name, std::size_t start)
{
    const std::size_t end = start + std::strlen(name + start);
    std::uint64_t hash = 5381;
    for (std::size_t i = end; i > start; --i) {
        // Sign extension lets bytes from 0x80 up flip the high bits of the hash too; reading them
        // as unsigned would change the result for such names.
        auto c = static_cast<std::int64_t>(static_cast<signed char>(name[i - 1]));
        hash = (hash * 33) ^ static_cast<std::uint64_t>(c);
    }
    return hash;
}

// The first matching row wins, and an unknown code gives an empty text rather than null.
const char* FindKeyByCode(const PropValueKey* table, std::int64_t code)
{
    for (const PropValueKey* row = table; row->key != nullptr; ++row)
        if (row->code == code)
            return row->key;
    return "";
}

long KeyTableRowCount(const PropValueKey* table)
{
    long rows = 0;
    while (table[rows].key != nullptr)
        ++rows;
    return rows;
}

void InitKeyTableTexts(PropValueKey* table)
{
    for (PropValueKey* row = table; row->key != nullptr; ++row)
        row->text = row->key;
}

void AppendKeyTableToDesc(const PropValueKey* table, DevicePropDesc& desc)
{
    for (const PropValueKey* row = table; row->key != nullptr; ++row) {
        desc.m_vecKeys.emplace_back(row->key);
        desc.m_vecValues.push_back(row->code);
    }
}

void SetExtendedPropertyModelQuery(ExtendedPropertyModelQuery query) { g_extendedPropertyModelQuery.store(query); }

bool IsExtendedPropertyModelOrder()
{
    // Loading once makes the null test and the call use the same pointer, even if another thread
    // replaces the query in between.
    ExtendedPropertyModelQuery query = g_extendedPropertyModelQuery.load();
    return query != nullptr && query();
}

void SetDescNamesFromKeyTable(PropValueKey* table, DevicePropDesc& desc, bool keepOrder)
{
    SetDescNamesFromKeyTable(table, desc, keepOrder, !keepOrder && IsExtendedPropertyModelOrder());
}

// Adds one key per value, so m_vecKeys should be empty on entry. With table codes 1, 2, 3 and
// values 3, 9, 1, the first branch keeps 3, 9, 1; the second gives 1, 3, 9. In both, 9 gets an
// empty key.
void SetDescNamesFromKeyTable(PropValueKey* table, DevicePropDesc& desc, bool keepOrder, bool extendedModel)
{
    if (keepOrder || !extendedModel) {
        for (long value : desc.m_vecValues) {
            PropValueKey* row = table;
            while (row->key != nullptr && row->code != value)
                ++row;
            if (row->key != nullptr) {
                row->text = row->key;
                desc.m_vecKeys.emplace_back(row->key);
            } else {
                desc.m_vecKeys.emplace_back();
            }
        }
        return;
    }

    const std::vector<long> reported = std::move(desc.m_vecValues);
    desc.m_vecValues.clear();
    for (PropValueKey* row = table; row->key != nullptr; ++row) {
        // Walking the table rather than the values yields table order and merges repeated reported
        // values.
        if (Contains(reported, row->code)) {
            row->text = row->key;
            desc.m_vecKeys.emplace_back(row->key);
            desc.m_vecValues.push_back(row->code);
        }
    }
    // Every reported value the table does not know follows once, whatever the list lengths: a table with two
    // rows of one code would otherwise make the lengths equal while a value is missing.
    for (long value : reported) {
        if (!Contains(desc.m_vecValues, value)) {
            desc.m_vecValues.push_back(value);
            desc.m_vecKeys.emplace_back();
        }
    }
}

// The format must hold a single conversion that takes an int; text beyond 63 characters is cut.
void SetDescNamesByFormat(const char* format, DevicePropDesc& desc)
{
    for (long value : desc.m_vecValues) {
        // The format takes an int; values outside its range are clamped rather than passed as a long.
        const int shown = static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
        char text[64];
        std::snprintf(text, sizeof text, format, shown);
        desc.m_vecKeys.emplace_back(text);
    }
}

// Drops needless decimals: 560 gives "5.6", 125 gives "1.25" and 105 gives "1.05". Whole numbers
// keep ".0" up to 9, so 800 gives "8.0" but 1400 gives "14".
void FormatHundredthsText(std::int64_t value, std::string& out)
{
    if (value < 0) {
        // The magnitude of INT64_MIN does not fit; such a value is no F-number anyway.
        FormatHundredthsText(value == INT64_MIN ? INT64_MAX : -value, out);
        out.insert(0, "-");
        return;
    }
    char text[32];
    const long q = value / 100;
    const long r = value % 100;
    if (value == 0)
        std::snprintf(text, sizeof text, "0");
    else if (r == 0)
        std::snprintf(text, sizeof text, q > 9 ? "%ld" : "%ld.0", q);
    else if (r % 10 == 0)
        std::snprintf(text, sizeof text, "%ld.%ld", q, r / 10);
    else
        std::snprintf(text, sizeof text, "%ld.%02ld", q, r);
    out = text;
}

void FormatPercentText(std::int64_t value, std::string& out)
{
    if (value == 65535) {
        out = "AUTO";
        return;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%ld%%", static_cast<long>(value));
    out = text;
}

void SetDescNamesAsHundredths(DevicePropDesc& desc)
{
    for (long value : desc.m_vecValues)
        FormatHundredthsText(value, desc.m_vecKeys.emplace_back());
}

void SetDescNamesAsPercent(DevicePropDesc& desc)
{
    for (long value : desc.m_vecValues)
        FormatPercentText(value, desc.m_vecKeys.emplace_back());
}

// Ranks a code by its first row among the first n. Unknown codes all rank n, so they sort behind
// the known ones and count as equal to each other.
bool TableOrderLess(const long* a, const long* b, const PropValueKey* table, long n)
{
    if (n < 1)
        return false;
    auto rank = [table, n](long code) {
        long i = 0;
        while (i < n && table[i].code != code)
            ++i;
        return i;
    };
    return rank(*a) < rank(*b);
}

bool IsFocusAreaCustomMode(long afMode)
{
    return std::find(FocusAreaCustomModes.begin(), FocusAreaCustomModes.end(), afMode) != FocusAreaCustomModes.end();
}

// The position of afMode in FocusAreaCustomModes selects the entry in sizes. Both outputs may be
// null, and they stay untouched when the result is false.
bool GetFocusAreaCustomSize(const FocusAreaCustomSize (&sizes)[3], long afMode, long* width, long* height)
{
    const auto it = std::find(FocusAreaCustomModes.begin(), FocusAreaCustomModes.end(), afMode);
    if (it == FocusAreaCustomModes.end())
        return false;
    const auto index = static_cast<std::size_t>(it - FocusAreaCustomModes.begin());
    if (index >= std::size(sizes))
        return false;
    const FocusAreaCustomSize& size = sizes[index];
    if (size.width < 1 || size.height < 1)
        return false;
    if (width != nullptr)
        *width = size.width;
    if (height != nullptr)
        *height = size.height;
    return true;
}

// Zero and negative codes count as not ready, as do 3 and 9.
bool IsMediaStatusReady(long status) { return status > 0 && status != 3 && status != 9; }
