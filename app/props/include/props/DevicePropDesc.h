#pragma once
// What a camera property may be set to: a list of supported values with the value key of each, or a range
// block as the camera reports it, plus two groups of parallel lists for properties whose capabilities come as
// several lists at once.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Two parallel value lists ("ColorMonochrome").
struct DevicePropDescLists2 {
    std::vector<long> list1;
    std::vector<long> list2;
};

// Three parallel value lists ("LensZoomPos": zoom positions, focal lengths, 35 mm focal lengths).
struct DevicePropDescLists3 {
    std::vector<long> list1;
    std::vector<long> list2;
    std::vector<long> list3;
};

enum DevicePropDescForm : std::uint32_t {
    kPropDescFormNone = 0,
    kPropDescFormList = 1,
    kPropDescFormRange = 2,
};

// A description owns its lists and both sub-records; a copy shares nothing with its source.
class DevicePropDesc {
public:
    DevicePropDesc();
    explicit DevicePropDesc(const DevicePropDesc* source);
    DevicePropDesc(const DevicePropDesc& other) : DevicePropDesc(&other) {}
    DevicePropDesc& operator=(const DevicePropDesc& other);
    ~DevicePropDesc() = default;

    // Form 0, empty keys and values, zero range, new empty sub-records.
    void Reset();
    // Makes this a copy of source; nullptr leaves it reset, and a copy from itself changes nothing.
    void CopyFrom(const DevicePropDesc* source);

    std::uint32_t m_nForm = kPropDescFormNone;
    std::vector<std::string> m_vecKeys;  // the i-th key names the i-th value
    std::vector<long> m_vecValues;       // supported values of form 1
    std::unique_ptr<DevicePropDescLists2> m_pLists2;
    std::unique_ptr<DevicePropDescLists3> m_pLists3;
    std::int64_t m_range[8] = {};  // range block of form 2, as the camera fills it
};

class DevicePropDescMap;
// Deletes every description of the map and empties it.
void ClearDevicePropDescMap(DevicePropDescMap& map);

// Property name to an owned description (nullptr where none could be built). The map deletes its
// descriptions when it is destroyed or emptied with clear() or ClearDevicePropDescMap; whoever replaces or
// erases an entry deletes the description it held. A copy holds a new copy of each description.
class DevicePropDescMap : public std::map<std::string, DevicePropDesc*> {
public:
    using Base = std::map<std::string, DevicePropDesc*>;

    DevicePropDescMap() = default;
    DevicePropDescMap(const DevicePropDescMap& other);
    DevicePropDescMap(DevicePropDescMap&& other) noexcept : Base(std::move(other)) { other.Base::clear(); }
    DevicePropDescMap& operator=(const DevicePropDescMap& other);
    DevicePropDescMap& operator=(DevicePropDescMap&& other) noexcept;
    ~DevicePropDescMap() { ClearDevicePropDescMap(*this); }

    void clear() { ClearDevicePropDescMap(*this); }
};
