#pragma once
// A panel's settings archive: the members a panel keeps from one run to the next, each registered with its kind,
// a name, its address and its size, written into "AppSettings.plist" under the panel's control id or read back
// from there. Members registered as cache-only live in a process-wide dictionary in memory instead of the file.
//
// The file lies in the bridge's settings folder (IRavel::GetDefaultFolder with its settings subfolder); while it
// does not exist, the older copy in the documents-side settings folder (IRavel::GetUserDocumentsFolder) is read,
// and the first save carries its entries forward. A file that exists but is no property-list dictionary is never
// overwritten. Without a camera session nothing is read or written.
#include <cstdint>
#include <vector>

#include "host/PropertyList.h"
#include "panels/framework/PanelsExport.h"

// The kinds of registered members and how each is stored.
enum ControlSettingType : std::uint32_t {
    kSettingInt32 = 1,    // 32-bit signed integer: an integer (the first 4 bytes of a larger member)
    kSettingBool = 2,     // 1-byte bool: a boolean from the byte taken as a signed char, read back as 0 or 1
    kSettingCString = 3,  // character array of size bytes holding a C string: a string, cut to size - 1
    kSettingString = 4,   // std::string: a string
    kSettingBytes = 5,    // any size bytes: data (the raw bytes); every other kind is stored the same way
    kSettingInt64 = 6,    // 64-bit signed integer: an integer
};

struct ControlSettingField {
    std::uint32_t type = 0;
    const char* name = nullptr;   // a string constant of the panel's code
    void* field = nullptr;        // the member inside the panel object
    std::uint32_t size = 0;       // the member's size in bytes
    std::uint32_t cacheOnly = 0;  // 1: kept only in the process-wide cache
};

class PANELS_API ControlSettingArchive {
public:
    // Starts a registration for the panel of that control id: the field list is emptied.
    void Begin(std::uint32_t controlId);
    void AddSettingField(std::uint32_t type, const char* name, void* field, std::uint32_t size,
                         std::uint32_t cacheOnly);
    // Writes the registered members: the file's members into the panel's entry of the file (the other entries stay
    // as read), the cache-only ones into the panel's entry of the process-wide cache.
    void SaveSettings();
    // Reads them back: the file's entry, then the cache's entry. A name missing from an entry leaves its member
    // as it is; a stored value never reaches beyond its member nor beyond the stored data. A shorter raw value
    // leaves the member's further bytes as they were; a number beyond 32 bits for a kSettingInt32 member is left
    // out as a missing name is (the panel's own load checks the ranges of what it takes).
    void LoadSettings();

    std::uint32_t m_nID = 0;
    std::vector<ControlSettingField> m_Fields;
};

// While one exists, the loads on the thread that made it read the settings file once between them rather than
// once each: a host holds one around loading all its panels. A save meanwhile makes the next load read the file
// again. They nest; one made on another thread while a first one lives changes nothing.
class PANELS_API ControlSettingReadOnce {
public:
    ControlSettingReadOnce();
    ~ControlSettingReadOnce();
    ControlSettingReadOnce(const ControlSettingReadOnce&) = delete;
    ControlSettingReadOnce& operator=(const ControlSettingReadOnce&) = delete;

private:
    bool m_active = false;
};

// A copy of the process-wide cache of cache-only members: control id in decimal, then setting name to value.
PANELS_API host::plist::Dictionary GetSettingCache();
