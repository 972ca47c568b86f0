/*
 * Remembers which base name was given to a camera base name and capture date, in a bounded list
 * that drops its oldest entries. Lookup, update and removal go through FindPairIndex, so they
 * share one matching rule.
 */
#include "files/SequencePairRecord.h"

std::optional<std::string> SequencePairRecord::FindPairName(const std::string& cameraBaseName,
                                                            const std::string& captureDate) const
{
    const int index = FindPairIndex(cameraBaseName, captureDate);
    if (index < 0)
        return std::nullopt;
    return m_entries[static_cast<std::size_t>(index)].baseName;
}

void SequencePairRecord::RememberPairName(const std::string& cameraBaseName, const std::string& baseName,
                                          const std::string& captureDate)
{
    if (cameraBaseName.empty())
        return;
    const int index = FindPairIndex(cameraBaseName, captureDate);
    if (index >= 0) {
        // An update keeps the entry's place in the list, so it does not delay its removal by the
        // size limit below.
        m_entries[static_cast<std::size_t>(index)].baseName = baseName;
        return;
    }
    m_entries.push_back({cameraBaseName, captureDate, baseName});
    while (m_entries.size() > kMaxEntries)
        m_entries.pop_front();
}

int SequencePairRecord::FindPairIndex(const std::string& cameraBaseName, const std::string& captureDate) const
{
    if (cameraBaseName.empty())
        return -1;
    // Both values must match: the same camera name with another capture date is a separate entry.
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].cameraBaseName == cameraBaseName && m_entries[i].captureDate == captureDate)
            return static_cast<int>(i);
    return -1;
}

int SequencePairRecord::RemovePairEntry(const std::string& cameraBaseName, const std::string& captureDate)
{
    const int index = FindPairIndex(cameraBaseName, captureDate);
    if (index >= 0)
        m_entries.erase(m_entries.begin() + index);
    // This is the position before the erase, or -1 when nothing matched; later entries have since
    // moved down by one.
    return index;
}

void SequencePairRecord::ClearPairRecord() { m_entries.clear(); }
