/*
 * Turns property writes and releases into timed entries and prints them as one line. Both note
 * functions fill an entry and pass it to add(), which stamps the time and drops the oldest entry
 * beyond the limit. Values become text when noted, so format() needs no property table.
 */
#include "History.h"

#include <cstdio>

#include "PropertyStore.h"
#include "ptp/ByteReader.h"

namespace camsim {
namespace {

std::string hexBytes(std::span<const std::uint8_t> data)
{
    std::string text = "0x";
    // Two hex digits and the terminating null.
    char digits[3];
    for (std::uint8_t b : data) {
        std::snprintf(digits, sizeof digits, "%02X", b);
        text += digits;
    }
    return text;
}

// The value as the get command prints one when it decodes whole as the property's type, else its bytes.
std::string valueText(const PropertyStore& props, std::uint16_t code, std::span<const std::uint8_t> data)
{
    if (const ptp::DevicePropDesc* d = props.find(code)) {
        ptp::ByteReader r(data);
        // Leftover bytes also reject the decoding: three bytes 01 80 00 sent for a UINT16 leave
        // one over and print as 0x018000.
        if (auto v = ptp::readValue(r, d->dataType); v && r.remaining() == 0)
            return PropertyStore::formatValue(*v);
    }
    return hexBytes(data);
}

std::string hex(std::uint32_t value, int width)
{
    char text[16];
    // The width is a minimum padded with zeros: 0x1 at width 4 gives 0x0001, at width 1 gives 0x1.
    std::snprintf(text, sizeof text, "0x%0*X", width, value);
    return text;
}

}  // namespace

void History::add(HistoryEntry entry)
{
    entry.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count();
    m_entries.push_back(std::move(entry));
    // Each call adds one entry, so removing one is enough to hold the limit.
    if (m_entries.size() > kKept)
        m_entries.pop_front();
}

void History::noteWrite(const PropertyStore& props, std::uint16_t code, std::uint32_t index,
                        std::span<const std::uint8_t> data, std::uint16_t response)
{
    HistoryEntry e;
    e.kind = HistoryEntry::Kind::Write;
    e.property = code;
    e.index = index;
    e.value = valueText(props, code, data);
    e.response = response;
    add(std::move(e));
}

void History::noteRelease(std::uint32_t function, std::uint16_t response)
{
    HistoryEntry e;
    e.kind = HistoryEntry::Kind::Release;
    e.function = function;
    e.response = response;
    add(std::move(e));
}

std::string History::format(const std::vector<HistoryEntry>& entries)
{
    if (entries.empty())
        return "none";
    std::string text;
    char time[32];
    for (const HistoryEntry& e : entries) {
        std::snprintf(time, sizeof time, "%.3f", e.milliseconds);
        if (!text.empty())
            text += "; ";
        text += time;
        if (e.kind == HistoryEntry::Kind::Write)
            text += " write " + hex(e.property, 4) + "[" + std::to_string(e.index) + "] " + e.value + " " +
                    hex(e.response, 4);
        else
            text += " release " + hex(e.function, 1) + " " + hex(e.response, 4);
    }
    return text;
}

}  // namespace camsim
