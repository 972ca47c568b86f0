#pragma once
// The base names given to the latest shots, so that the second file of a RAW and JPEG (or HEIF) pair is saved
// under the base name the first file got. Entries are keyed by the camera's shot name and the capture date.
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

struct SequencePairEntry {
    std::string cameraBaseName;  // the camera's shot counter name without its extension
    std::string captureDate;     // the picture's capture date text
    std::string baseName;        // the base name the saved file was given
};

class SequencePairRecord {
public:
    static constexpr std::size_t kMaxEntries = 32;

    // A picture without a shot name (no readable Exif) pairs with nothing: such an entry is never stored nor found,
    // so that two unrelated pictures never share a name.
    std::optional<std::string> FindPairName(const std::string& cameraBaseName, const std::string& captureDate) const;
    // Replaces the base name of the entry with that key, or appends one and drops the oldest beyond 32.
    void RememberPairName(const std::string& cameraBaseName, const std::string& baseName,
                          const std::string& captureDate);
    int FindPairIndex(const std::string& cameraBaseName, const std::string& captureDate) const;
    // Erases the entry with that key; its former position, or -1.
    int RemovePairEntry(const std::string& cameraBaseName, const std::string& captureDate);
    void ClearPairRecord();

    std::size_t size() const { return m_entries.size(); }
    const SequencePairEntry& at(std::size_t index) const { return m_entries.at(index); }

private:
    std::deque<SequencePairEntry> m_entries;  // oldest first
};
