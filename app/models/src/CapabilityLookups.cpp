#include <cstdarg>
#include <string>

#include "models/CKVCameraDependent.h"

namespace {

// Holds a critical section for the lifetime of the guard, so that every return path leaves it.
class TableLock {
public:
    explicit TableLock(CRITICAL_SECTION* section) : m_section(section) { EnterCriticalSection(m_section); }
    ~TableLock() { LeaveCriticalSection(m_section); }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

private:
    CRITICAL_SECTION* m_section;
};

// The row key of selector i: "_VAL" for 0, "_PARAM1", "_PARAM2" ... after it.
std::string SelectorKey(long index) { return index == 0 ? std::string("_VAL") : "_PARAM" + std::to_string(index); }

bool RowMatches(const CapabilityRow& row, const std::vector<long>& selectors)
{
    for (std::size_t i = 0; i < selectors.size(); ++i) {
        auto value = row.find(SelectorKey(static_cast<long>(i)));
        if (value == row.end() || value->second != selectors[i])
            return false;
    }
    return true;
}

}  // namespace

long CKVCameraDependent::GetCapValues(const char* prop, const char* column, long* count, long* values) const
{
    TableLock lock(&m_csTable);
    auto list = m_capabilityTable.find(prop);
    if (list == m_capabilityTable.end())
        return -1;
    const std::vector<CapabilityRow>& rows = list->second;
    if (values == nullptr) {
        *count = static_cast<long>(rows.size());
        return 0;
    }
    const std::string key = column ? column : "_VAL";
    if (*count < static_cast<long>(rows.size()))
        return -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto value = rows[i].find(key);
        if (value == rows[i].end())
            return -1;
        values[i] = value->second;
    }
    return 0;
}

long CKVCameraDependent::GetCapParam(const char* prop, const char* name, long* out, long selectorCount, ...) const
{
    TableLock lock(&m_csTable);
    auto list = m_capabilityTable.find(prop);
    if (list == m_capabilityTable.end())
        return -1;

    std::vector<long> selectors;
    va_list arguments;
    va_start(arguments, selectorCount);
    for (long i = 0; i < selectorCount; ++i)
        selectors.push_back(va_arg(arguments, long));
    va_end(arguments);

    for (const CapabilityRow& row : list->second) {
        if (!RowMatches(row, selectors))
            continue;
        // Only the first matching row answers, even when it lacks the name and a later one has it.
        auto value = row.find(name);
        if (value == row.end())
            return -1;
        *out = value->second;
        return 0;
    }
    return -1;
}
