#pragma once
// The shutter-speed table: turns the SDK's shutter-speed code into the display name the user sees and the
// exposure time the bridge sizes its release waits with.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ShutterSpeedEntry {
    std::int64_t code;          // the SDK's shutter-speed value
    std::int64_t exposureTime;  // microseconds; -1 for BULB
    std::string name;           // display name, at most 8 characters
};

class CCapsShutterSpeed {
public:
    static constexpr std::size_t kRowCount = 1586;
    static constexpr std::size_t kMaxNameLength = 8;

    // Fills the table with every row, in table order; nothing changes them afterwards.
    CCapsShutterSpeed();

    // One table for the whole process, built on first use (thread-safe) and never freed: looking a code up
    // does not need a table of its own.
    static const CCapsShutterSpeed& Shared();

    // The first row with this code, or nullptr. Some codes appear in two rows; the earlier one wins.
    const ShutterSpeedEntry* operator[](long code) const;

    const std::vector<ShutterSpeedEntry>& Rows() const { return m_entries; }

private:
    std::vector<ShutterSpeedEntry> m_entries;
};
