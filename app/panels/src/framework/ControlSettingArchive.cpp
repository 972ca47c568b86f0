/*
 * Keeps the registered fields of a control under a key made from its id, partly in a property-list
 * file and partly in a dictionary that lives as long as the process. A caller runs Begin, then
 * AddSettingField for each field, then SaveSettings or LoadSettings, and the members registered
 * must stay alive until that last call. Fields with cacheOnly 0 are saved to the file and those
 * with 1 to the memory cache; a load applies the file's entry first and the cached one second, so
 * the cache wins. While a ControlSettingReadOnce is active, the loads of its thread share one
 * parsed file.
 */
#include "panels/framework/ControlSettingArchive.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "platform/DebugLog.h"
#include "session/CKVCamera.h"

namespace {

namespace plist = host::plist;

constexpr const char* kSettingsFileName = "AppSettings.plist";
// The bridge writes at most 261 bytes of a folder; the rest keeps the text terminated.
constexpr std::size_t kSettingsFolderBuffer = 1024;

// Entries are keyed by control id exactly as the file's root is. Hold lock for every access to
// entries, since controls on several threads may save and load.
struct SettingCache {
    std::mutex lock;
    plist::Dictionary entries;
};

SettingCache& settingCache()
{
    // Built at the first call, which the language makes safe between threads and independent of
    // the order of static initialisation.
    static SettingCache cache;
    return cache;
}

// The two settings files the bridge's folders give.
struct SettingsFiles {
    // Tried first by a read, and the one file a save writes.
    std::string current;
    // Read when current does not exist; it is never written.
    std::string older;
};

// The files of the preparation both directions share: none when nothing is registered or no session exists.
std::optional<SettingsFiles> settingsFiles(const std::vector<ControlSettingField>& fields)
{
    CKVCamera* camera = CKVCamera::GetInstance();
    // With no fields a save would replace the control's stored entry with an empty one, so both
    // directions stop here.
    if (fields.empty())
        return std::nullopt;
    if (!camera || !camera->m_pRavel)
        return std::nullopt;
    char folder[kSettingsFolderBuffer] = {};
    camera->m_pRavel->GetDefaultFolder(folder, 1);
    char older[kSettingsFolderBuffer] = {};
    camera->m_pRavel->GetUserDocumentsFolder(older, 1);
    folder[kSettingsFolderBuffer - 1] = older[kSettingsFolderBuffer - 1] = '\0';
    return SettingsFiles{std::string(folder) + "/" + kSettingsFileName, std::string(older) + "/" + kSettingsFileName};
}

bool exists(const std::string& path)
{
    // Whatever makes stat fail counts as absence, so a file that cannot be reached is treated like
    // a missing one.
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// The root dictionary as the files hold it. writable is false when the settings file exists but is no
// property-list dictionary: it is then neither read nor replaced.
struct Root {
    plist::Dictionary entries;
    bool writable = true;
};

std::optional<plist::Dictionary> readDictionary(const std::string& path)
{
    // The result holds either a value or a parse error. Both failures are logged and come back as
    // nullopt, which lets the caller tell an unusable file from an empty dictionary.
    auto read = plist::readFile(path);
    if (auto* value = std::get_if<plist::Value>(&read)) {
        if (plist::Dictionary* dictionary = value->dictionary())
            return std::move(*dictionary);
        debugmsg("ControlSettingArchive: %s is not a dictionary", path.c_str());
    } else {
        debugmsg("ControlSettingArchive: %s cannot be read: %s", path.c_str(),
                 std::get<plist::ParseError>(read).message.c_str());
    }
    return std::nullopt;
}

// An existing current file decides alone: if it is damaged, the older one is not consulted. A
// damaged older file leaves an empty root that is still writable, because a save goes to current
// and cannot harm it. Entries taken from the older file are carried into current by the first
// save.
Root readRoot(const SettingsFiles& files)
{
    Root root;
    if (exists(files.current)) {
        if (auto entries = readDictionary(files.current))
            root.entries = std::move(*entries);
        else
            root.writable = false;
    } else if (exists(files.older)) {
        if (auto entries = readDictionary(files.older))
            root.entries = std::move(*entries);
    }
    return root;
}

// The root a ControlSettingReadOnce keeps between the loads of its thread, read at the first of them.
struct ReadOnceState {
    std::mutex lock;
    std::thread::id owner;
    // Counts the nested ControlSettingReadOnce objects of the owner; 0 means that no batch is
    // under way.
    int depth = 0;
    std::optional<SettingsFiles> files;
    std::shared_ptr<const Root> root;
};

ReadOnceState& readOnceState()
{
    static ReadOnceState state;
    return state;
}

bool sameFiles(const SettingsFiles& a, const SettingsFiles& b) { return a.current == b.current && a.older == b.older; }

// The root to load from: the one kept for this thread's ControlSettingReadOnce, else the files read now.
std::shared_ptr<const Root> rootForLoad(const SettingsFiles& files)
{
    ReadOnceState& state = readOnceState();
    {
        std::lock_guard<std::mutex> hold(state.lock);
        if (state.depth == 0 || state.owner != std::this_thread::get_id())
            return std::make_shared<const Root>(readRoot(files));
        // The paths are compared too, since the folders are asked for at each load and a kept root
        // is valid just for the files it came from.
        if (state.root && state.files && sameFiles(*state.files, files))
            return state.root;
    }
    // Read outside the lock; only the owner's thread reaches here, so nobody else fills the slot meanwhile.
    auto root = std::make_shared<const Root>(readRoot(files));
    std::lock_guard<std::mutex> hold(state.lock);
    // The lock was released during the read, so the batch is checked again before the slot is
    // filled.
    if (state.depth > 0 && state.owner == std::this_thread::get_id()) {
        state.files = files;
        state.root = root;
    }
    return root;
}

// A save changes the file: the next load reads it again.
void forgetKeptRoot()
{
    // Depth and owner stay as they are: a batch under way goes on, and its next load fills the
    // slot again.
    ReadOnceState& state = readOnceState();
    std::lock_guard<std::mutex> hold(state.lock);
    state.files.reset();
    state.root.reset();
}

// The id is keyed as a signed number, so 4294967295 becomes "-1". Changing this would orphan the
// entries already stored for such ids.
std::string entryKey(std::uint32_t id) { return std::to_string(static_cast<int>(id)); }

// Copies bytes, so the member needs no particular alignment or declared type. A member smaller
// than T fills the first bytes and the rest stay zero: on a little-endian machine a one-byte -1
// read as a 32-bit number gives 255, with no sign extension.
template <typename T>
T readMember(const ControlSettingField& f)
{
    T value{};
    std::memcpy(&value, f.field, std::min<std::size_t>(sizeof value, f.size));
    return value;
}

// The smaller of the two sizes limits the copy: a narrower member takes the first bytes of the
// value, and a wider one keeps its remaining bytes unchanged.
template <typename T>
void writeMember(const ControlSettingField& f, T value)
{
    std::memcpy(f.field, &value, std::min<std::size_t>(sizeof value, f.size));
}

// Turns a member into its property-list form; nullopt makes buildEntry leave the name out. A size
// of 0 is accepted for kSettingString alone, because the string object knows its own length.
std::optional<plist::Value> storedValue(const ControlSettingField& f)
{
    if (!f.field || (f.size == 0 && f.type != kSettingString))
        return std::nullopt;
    switch (f.type) {
    case kSettingInt32: return plist::Value(static_cast<std::int64_t>(readMember<std::int32_t>(f)));
    case kSettingBool: return plist::Value(*static_cast<const signed char*>(f.field) != 0);
    case kSettingCString: {
        const char* text = static_cast<const char*>(f.field);
        // The search for the terminator stops at the member's size, so a completely filled 8-byte
        // buffer without one is stored as 8 characters.
        return plist::Value(std::string(text, strnlen(text, f.size)));
    }
    case kSettingString: return plist::Value(*static_cast<const std::string*>(f.field));
    case kSettingInt64: return plist::Value(readMember<std::int64_t>(f));
    // A type not named above is stored as its raw bytes.
    default: {
        const auto* bytes = static_cast<const std::uint8_t*>(f.field);
        return plist::Value(plist::Data(bytes, bytes + f.size));
    }
    }
}

// Integers and booleans stand for each other, as a number does in either form.
std::optional<std::int64_t> storedNumber(const plist::Value& v)
{
    if (auto n = v.integer())
        return n;
    if (auto b = v.boolean())
        return *b ? 1 : 0;
    return std::nullopt;
}

// The reverse of storedValue. A value of the wrong kind leaves the member untouched, so whatever
// the control held before the load remains.
void applyValue(const ControlSettingField& f, const plist::Value& v)
{
    if (!f.field || (f.size == 0 && f.type != kSettingString))
        return;
    switch (f.type) {
    case kSettingInt32:
        if (auto n = storedNumber(v)) {
            // Narrowed, a number beyond 32 bits would come back as another one (4294967295 as -1): it is left
            // out, as a missing name is.
            if (*n < std::numeric_limits<std::int32_t>::min() || *n > std::numeric_limits<std::int32_t>::max()) {
                debugmsg("ControlSettingArchive: %s %lld does not fit its member and is not taken", f.name,
                         static_cast<long long>(*n));
                return;
            }
            writeMember(f, static_cast<std::int32_t>(*n));
        }
        return;
    case kSettingBool:
        if (auto n = storedNumber(v))
            *static_cast<std::uint8_t*>(f.field) = *n != 0 ? 1 : 0;
        return;
    case kSettingCString:
        if (const std::string* text = v.string()) {
            // The size is at least 1 here, so the subtraction cannot wrap. Ten characters going
            // into an 8-byte member are cut to 7 plus the terminator.
            const std::size_t length = std::min<std::size_t>(text->size(), f.size - 1);
            std::memcpy(f.field, text->data(), length);
            static_cast<char*>(f.field)[length] = '\0';
        }
        return;
    case kSettingString:
        if (const std::string* text = v.string())
            *static_cast<std::string*>(f.field) = *text;
        return;
    // No range check is needed, as storedNumber already yields 64 bits.
    case kSettingInt64:
        if (auto n = storedNumber(v))
            writeMember(f, *n);
        return;
    default:
        // Data shorter than the member leaves its tail as it was; longer data is cut at the
        // member's size.
        if (const plist::Data* data = v.data())
            std::memcpy(f.field, data->data(), std::min<std::size_t>(data->size(), f.size));
        return;
    }
}

// Builds the entry for one destination, selected by an exact match of cacheOnly. If a name is
// registered twice for it, the later field wins.
plist::Dictionary buildEntry(const std::vector<ControlSettingField>& fields, std::uint32_t cacheOnly)
{
    plist::Dictionary entry;
    for (const ControlSettingField& f : fields) {
        if (f.cacheOnly != cacheOnly || !f.name)
            continue;
        if (auto value = storedValue(f))
            entry[f.name] = std::move(*value);
    }
    return entry;
}

// Driven by the registered fields, so stored names that nobody registers are ignored. Unlike
// buildEntry it does not look at cacheOnly: either kind of field takes a value found under its
// name.
void applyEntry(const std::vector<ControlSettingField>& fields, const plist::Value* entry)
{
    if (!entry || !entry->dictionary())
        return;
    for (const ControlSettingField& f : fields) {
        if (!f.name)
            continue;
        if (const plist::Value* value = entry->find(f.name))
            applyValue(f, *value);
    }
}

}  // namespace

void ControlSettingArchive::Begin(std::uint32_t controlId)
{
    m_nID = controlId;
    // Without this, fields from an earlier save or load would be registered a second time.
    m_Fields.clear();
}

void ControlSettingArchive::AddSettingField(std::uint32_t type, const char* name, void* field, std::uint32_t size,
                                            std::uint32_t cacheOnly)
{
    // The field is kept as a pointer, not as a value: a save reads the member, and a load writes
    // it, when that call is made.
    m_Fields.push_back(ControlSettingField{type, name, field, size, cacheOnly});
}

void ControlSettingArchive::SaveSettings()
{
    const std::optional<SettingsFiles> files = settingsFiles(m_Fields);
    if (!files)
        return;
    const std::string key = entryKey(m_nID);
    // The whole root is read afresh, so the entries of other controls survive the rewrite of the
    // file.
    Root root = readRoot(*files);
    forgetKeptRoot();
    if (root.writable) {
        // Replaces the control's entry as a whole; names it no longer registers disappear from the
        // file.
        root.entries[key] = plist::Value(buildEntry(m_Fields, 0));
        if (!plist::writeXmlFile(files->current, plist::Value(root.entries)))
            debugmsg("ControlSettingArchive::SaveSettings: %s was not written", files->current.c_str());
    } else {
        debugmsg("ControlSettingArchive::SaveSettings: %s is left as it is", files->current.c_str());
    }
    // Reached even when the file was left alone or could not be written, so cache-only fields are
    // remembered regardless.
    SettingCache& cache = settingCache();
    std::lock_guard<std::mutex> hold(cache.lock);
    cache.entries[key] = plist::Value(buildEntry(m_Fields, 1));
}

void ControlSettingArchive::LoadSettings()
{
    const std::optional<SettingsFiles> files = settingsFiles(m_Fields);
    if (!files)
        return;
    const std::string key = entryKey(m_nID);
    // Held until the end of the load, because stored points into this root and a save elsewhere
    // may empty the shared slot.
    const std::shared_ptr<const Root> root = rootForLoad(*files);
    const auto stored = root->entries.find(key);
    applyEntry(m_Fields, stored == root->entries.end() ? nullptr : &stored->second);
    // Copied under the lock and applied after it is released. With nothing cached it stays empty,
    // and applying it changes no member.
    plist::Dictionary cached;
    {
        SettingCache& cache = settingCache();
        std::lock_guard<std::mutex> hold(cache.lock);
        if (auto it = cache.entries.find(key); it != cache.entries.end() && it->second.dictionary())
            cached = *it->second.dictionary();
    }
    const plist::Value cachedEntry(std::move(cached));
    applyEntry(m_Fields, &cachedEntry);
}

ControlSettingReadOnce::ControlSettingReadOnce()
{
    ReadOnceState& state = readOnceState();
    std::lock_guard<std::mutex> hold(state.lock);
    // The outermost object on a free slot claims it for its thread; a nested one on that thread
    // just raises the depth.
    if (state.depth == 0)
        state.owner = std::this_thread::get_id();
    // Another thread's batch is under way: this one reads as if there were none.
    m_active = state.owner == std::this_thread::get_id();
    if (m_active)
        ++state.depth;
}

ControlSettingReadOnce::~ControlSettingReadOnce()
{
    if (!m_active)
        return;
    ReadOnceState& state = readOnceState();
    std::lock_guard<std::mutex> hold(state.lock);
    // The kept root goes with the outermost object, so a later batch starts from the file again.
    if (--state.depth == 0) {
        state.owner = std::thread::id();
        state.files.reset();
        state.root.reset();
    }
}

host::plist::Dictionary GetSettingCache()
{
    SettingCache& cache = settingCache();
    std::lock_guard<std::mutex> hold(cache.lock);
    // The caller gets a copy made under the lock; changing it does not affect the cache.
    return cache.entries;
}
