#pragma once
// The camera's record of what the host did to it, in order: every property write with its index, the value sent
// and the camera's answer, and every release function InitiateCapture was asked to perform, with its answer.
// Times are milliseconds on a monotonic clock from the record's start. The camera's lock guards it.
#include <chrono>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "camsim/Simulator.h"

namespace camsim {

class PropertyStore;

class History {
public:
    static constexpr std::size_t kKept = 10000;

    void noteWrite(const PropertyStore& props, std::uint16_t code, std::uint32_t index,
                   std::span<const std::uint8_t> data, std::uint16_t response);
    void noteRelease(std::uint32_t function, std::uint16_t response);
    std::vector<HistoryEntry> entries() const { return {m_entries.begin(), m_entries.end()}; }
    void clear() { m_entries.clear(); }

    // The reply of the history command: the entries joined by "; ", each "MS write PROP[INDEX] VALUE RESPONSE" or
    // "MS release FUNCTION RESPONSE" (codes in hex); "none" when there are none.
    static std::string format(const std::vector<HistoryEntry>& entries);

private:
    void add(HistoryEntry entry);

    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::deque<HistoryEntry> m_entries;
};

}  // namespace camsim
