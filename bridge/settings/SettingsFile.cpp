// "settings.plist": the twenty keys written from the record, the eight interval keys and "UseSerialTag" that
// only the file sets. The file lives in the settings folder; a file beside the bridge bundle is read in its place
// when the settings folder has none (it is never copied).
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "core/BridgeGlobals.h"
#include "core/RavelInfo.h"
#include "host/Log.h"
#include "host/PropertyList.h"
#include "platform/DebugLog.h"
#include "platform/ModulePath.h"
#include "platform/TextFields.h"
#include "settings/RavelSettings.h"
#include "settings/SettingsPaths.h"

namespace {

namespace plist = host::plist;

enum class FieldKind { Bool, Int32, Int64, Text };

struct SettingsField {
    const char* key;
    FieldKind kind;
    std::size_t offset;
    std::size_t size;
};

#define RAVEL_FIELD(key, kind, member)                                                                                 \
    SettingsField { key, FieldKind::kind, offsetof(_RAVEL_PROPERTY, member), sizeof(_RAVEL_PROPERTY::member) }

// The keys written to the file, in the order of the record.
constexpr SettingsField kWrittenFields[] = {
    RAVEL_FIELD("TransferJPEG", Bool, boTransferJPEG),
    RAVEL_FIELD("TransferRAW", Bool, boTransferRAW),
    RAVEL_FIELD("CardJPEG", Bool, boCardJPEG),
    RAVEL_FIELD("CardRAW", Bool, boCardRAW),
    RAVEL_FIELD("FolderSync", Bool, bFolderSync),
    RAVEL_FIELD("StorageSave", Bool, bStorageSave),
    RAVEL_FIELD("StorageSavePath", Text, ptchStorageSavePath),
    RAVEL_FIELD("hgDispMode", Int32, hgDispMode),
    RAVEL_FIELD("lvDispClickOpeMode", Int32, lvDispClickOpeMode),
    RAVEL_FIELD("lvImageAreaBackColor", Int32, lvImageAreaBackColor),
    RAVEL_FIELD("ProcessId", Int64, processId),
    RAVEL_FIELD("DisplayFramerate", Bool, bDisplayFramerate),
    RAVEL_FIELD("ConnectType", Int64, connectType),
    RAVEL_FIELD("WiFiDetectionMethod", Int32, wifiDetectionMethod),
    RAVEL_FIELD("CameraIPAddress", Text, ptchCameraIPAddress),
    RAVEL_FIELD("JPEGAppPath", Text, ptchJPEGAppPath),
    RAVEL_FIELD("HEIFAppPath", Text, ptchHEIFAppPath),
    RAVEL_FIELD("RAWAppPath", Text, ptchRAWAppPath),
    RAVEL_FIELD("JPEGAppOption", Text, ptchJPEGAppOption),
    RAVEL_FIELD("RAWAppOption", Text, ptchRAWAppOption),
};
static_assert(std::size(kWrittenFields) == 20);

struct IntervalField {
    const char* key;
    std::size_t offset;
    const char* failureLog;  // logged when the key holds no number
};

#define RAVEL_INTERVAL(key, member, log)                                                                               \
    IntervalField { key, offsetof(_RAVEL_PROPERTY, member), log }

// Keys the bridge reads but never writes; -1 when the file does not set them.
constexpr IntervalField kIntervalFields[] = {
    RAVEL_INTERVAL("IntervalWifiSession", lIntervalWifiSession, "Exception! Read IntervalWifiSession"),
    RAVEL_INTERVAL("IntervalWifiCameraEvent", lIntervalWifiCameraEvent, "Exception! Read IntervalWifiCameraEvent"),
    RAVEL_INTERVAL("IntervalWifiReadImageForPreview", lIntervalWifiReadImageForPreview,
                   "Exception! Read IntervalWifiReadImageForPreview"),
    RAVEL_INTERVAL("IntervalWifiReadImageForLiveviewL", lIntervalWifiReadImageForLiveviewL,
                   "Exception! Read IntervalWifiReadImageForLiveview"),
    RAVEL_INTERVAL("IntervalWifiReadImageForLiveviewM", lIntervalWifiReadImageForLiveviewM,
                   "Exception! Read IntervalWifiReadImageForLiveviewM"),
    RAVEL_INTERVAL("IntervalWifiReadImageForLiveviewS", lIntervalWifiReadImageForLiveviewS,
                   "Exception! Read IntervalWifiReadImageForLiveviewS"),
    RAVEL_INTERVAL("IntervalWifiGetCommand", lIntervalWifiGetCommand, "Exception! Read IntervalWifiGetCommand"),
    RAVEL_INTERVAL("IntervalNewImagesForGetLiveviewData", lIntervalNewImagesForGetLiveviewData,
                   "Exception! Read IntervalNewImagesForGetLiveviewData"),
};

std::uint8_t* fieldAt(_RAVEL_PROPERTY* record, std::size_t offset)
{
    return reinterpret_cast<std::uint8_t*>(record) + offset;
}

template <typename T>
void storeField(_RAVEL_PROPERTY* record, std::size_t offset, T value)
{
    std::memcpy(fieldAt(record, offset), &value, sizeof value);
}

template <typename T>
T loadField(_RAVEL_PROPERTY* record, std::size_t offset)
{
    T value;
    std::memcpy(&value, fieldAt(record, offset), sizeof value);
    return value;
}

// The value of a field that is no text.
std::int64_t loadNumber(_RAVEL_PROPERTY* record, const SettingsField& field)
{
    switch (field.kind) {
    case FieldKind::Bool: return loadField<std::uint8_t>(record, field.offset);
    case FieldKind::Int32: return loadField<std::int32_t>(record, field.offset);
    case FieldKind::Int64: return loadField<std::int64_t>(record, field.offset);
    case FieldKind::Text: break;
    }
    return 0;
}

// A number or a boolean as an integer; nothing for other kinds.
std::optional<std::int64_t> numberOf(const plist::Value* value)
{
    if (!value)
        return std::nullopt;
    if (auto number = value->integer())
        return number;
    if (auto flag = value->boolean())
        return *flag ? 1 : 0;
    return std::nullopt;
}

const char* kindName(plist::Kind kind)
{
    switch (kind) {
    case plist::Kind::Dictionary: return "a dictionary";
    case plist::Kind::Array: return "an array";
    case plist::Kind::String: return "a string";
    case plist::Kind::Integer: return "an integer";
    case plist::Kind::Real: return "a real number";
    case plist::Kind::Boolean: return "a boolean";
    case plist::Kind::Data: return "data";
    case plist::Kind::Date: return "a date";
    }
    return "a value";
}

// The keys whose value the file holds in a form they cannot be read from, each told once until it is readable
// again (the file is read at every pass of the session thread and for every picture). Under g_CriticalSection.
std::set<std::string> g_misreadKeys;

void noteReadable(const char* key) { g_misreadKeys.erase(key); }

void noteMisread(const char* key, const plist::Value& value, const char* wanted, const std::string& used)
{
    if (!g_misreadKeys.insert(key).second)
        return;
    debugmsg("settings.plist: %s holds %s, not %s; %s is used", key, kindName(value.kind()), wanted, used.c_str());
    host::log("settings.plist: %s holds %s, not %s; %s is used", key, kindName(value.kind()), wanted, used.c_str());
}

plist::Dictionary dictionaryFrom(_RAVEL_PROPERTY* record)
{
    plist::Dictionary dictionary;
    for (const SettingsField& field : kWrittenFields) {
        switch (field.kind) {
        case FieldKind::Bool:
            dictionary[field.key] = plist::Value(loadField<std::uint8_t>(record, field.offset) != 0);
            break;
        case FieldKind::Int32:
            dictionary[field.key] = plist::Value(
                static_cast<std::int64_t>(loadField<std::int32_t>(record, field.offset)));
            break;
        case FieldKind::Int64:
            dictionary[field.key] = plist::Value(loadField<std::int64_t>(record, field.offset));
            break;
        case FieldKind::Text:
            dictionary[field.key] = plist::Value(
                platform::fieldText(reinterpret_cast<const char*>(fieldAt(record, field.offset)), field.size));
            break;
        }
    }
    return dictionary;
}

// Fills the record from the file's keys over the values of a new file already in it: a key that is missing, or
// holds a value of another kind, leaves the new file's value (a file that does not say that a kind of picture is
// neither transferred nor kept on the card must not read as saying so: the bridge deletes such pictures on the
// camera). Texts missing read empty, as before.
void fillFromDictionary(_RAVEL_PROPERTY* record, const plist::Dictionary& dictionary)
{
    auto find = [&](const char* key) -> const plist::Value* {
        auto it = dictionary.find(key);
        return it == dictionary.end() ? nullptr : &it->second;
    };
    for (const SettingsField& field : kWrittenFields) {
        const plist::Value* value = find(field.key);
        if (field.kind == FieldKind::Text) {
            const std::string* text = value ? value->string() : nullptr;
            platform::copyTextField(reinterpret_cast<char*>(fieldAt(record, field.offset)), field.size,
                                    text ? *text : "");
            if (value && !text)
                noteMisread(field.key, *value, "a string",
                            field.offset == offsetof(_RAVEL_PROPERTY, ptchStorageSavePath) ? UserPicturesPath()
                                                                                           : "an empty text");
            else
                noteReadable(field.key);
            continue;
        }
        const std::optional<std::int64_t> number = numberOf(value);
        if (!number) {
            if (value) {
                const std::int64_t kept = loadNumber(record, field);
                const bool flag = field.kind == FieldKind::Bool;
                noteMisread(field.key, *value, flag ? "a boolean" : "an integer",
                            flag ? (kept ? "true" : "false") : std::to_string(kept));
            }
            continue;
        }
        noteReadable(field.key);
        switch (field.kind) {
        case FieldKind::Bool: storeField<std::uint8_t>(record, field.offset, *number != 0 ? 1 : 0); break;
        case FieldKind::Int32:
            storeField<std::int32_t>(record, field.offset, static_cast<std::int32_t>(*number));
            break;
        case FieldKind::Int64: storeField<std::int64_t>(record, field.offset, *number); break;
        case FieldKind::Text: break;
        }
    }
    // The save folder is never left empty.
    if (record->ptchStorageSavePath[0] == '\0')
        platform::copyTextField(record->ptchStorageSavePath, UserPicturesPath());
    for (const IntervalField& field : kIntervalFields) {
        std::int64_t interval = -1;
        if (const plist::Value* value = find(field.key)) {
            if (auto number = value->integer())
                interval = *number;
            else
                debugmsg("%s", field.failureLog);
        }
        storeField<std::int64_t>(record, field.offset, interval);
    }
}

bool fileExists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// The values a new settings file is written with, over the record's other fields.
_RAVEL_PROPERTY* newFileRecord(_RAVEL_PROPERTY* record)
{
    record->boTransferJPEG = true;
    record->boTransferRAW = true;
    record->boCardJPEG = true;
    record->boCardRAW = true;
    record->bFolderSync = false;
    record->bStorageSave = false;
    record->hgDispMode = 0;
    record->lvDispClickOpeMode = 0;
    record->lvImageAreaBackColor = 0;
    record->processId = 0;
    if (g_dwRavelOptions & OPTION_MAIN_PROGRAM)
        platform::copyTextField(record->ptchStorageSavePath, UserPicturesPath());
    record->bDisplayFramerate = false;
    record->connectType = RAVEL_CONNECT_USB;
    record->wifiDetectionMethod = 0;
    return record;
}

// The keys last read from a settings file that could be read, under g_CriticalSection. A file that cannot be
// read (cut short while it was written, or damaged) must not read as "transfer nothing": the bridge would delete
// arriving pictures on the camera on the strength of it.
struct LastGoodSettings {
    std::string path;
    plist::Dictionary keys;
    bool unreadableLogged = false;
};
LastGoodSettings g_lastGoodSettings;

// The keys of the file at path; for a file that cannot be read, the last keys read from it, or the keys of a new
// file when none were. Each spell of unreadability is logged once.
plist::Dictionary settingsKeys(const std::string& path, const plist::Dictionary& newFileKeys)
{
    SectionLock lock(g_CriticalSection);
    LastGoodSettings& last = g_lastGoodSettings;
    if (last.path != path)
        last = LastGoodSettings{path, newFileKeys, false};
    std::string why;
    if (auto keys = readSettingsDictionary(path, &why)) {
        last.keys = std::move(*keys);
        last.unreadableLogged = false;
    } else if (!last.unreadableLogged) {
        debugmsg("read[%s] error[%s]: the last settings read stay in force", path.c_str(), why.c_str());
        last.unreadableLogged = true;
    }
    return last.keys;
}

}  // namespace

std::string SettingsFilePath() { return DefaultPath(true) + "/settings.plist"; }

std::string FallbackSettingsFilePath()
{
    std::string path = GetModulePath() ? GetModulePath() : "";
    const std::size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/settings.plist";
}

std::string ShortcutFilePath() { return DefaultPath(true) + "/Shortcut.plist"; }

std::string ShortcutDefaultFilePath()
{
    const std::string fallback = FallbackSettingsFilePath();
    return fallback.substr(0, fallback.rfind('/')) + "/ShortcutDefault.plist";
}

std::optional<plist::Dictionary> readSettingsDictionary(const std::string& path, std::string* why)
{
    auto result = plist::readFile(path);
    if (auto* error = std::get_if<plist::ParseError>(&result)) {
        if (why)
            *why = error->message;
        return std::nullopt;
    }
    const plist::Dictionary* dictionary = std::get<plist::Value>(result).dictionary();
    if (!dictionary) {
        if (why)
            *why = "not a dictionary";
        return std::nullopt;
    }
    return *dictionary;
}

int ReadProperty(_RAVEL_PROPERTY* record)
{
    if (!record)
        return 0;
    SectionLock lock(g_CriticalSection);
    newFileRecord(record);

    EnsureSettingsFolder();
    const std::string settingsFile = SettingsFilePath();
    const std::string fallbackFile = FallbackSettingsFilePath();
    std::string source = settingsFile;
    const plist::Dictionary newFileKeys = dictionaryFrom(record);
    if (!fileExists(settingsFile)) {
        if (fileExists(fallbackFile))
            source = fallbackFile;
        else
            plist::writeXmlFile(settingsFile, plist::Value(newFileKeys));
    }
    fillFromDictionary(record, settingsKeys(source, newFileKeys));
    return 0;
}

int WriteProperty(_RAVEL_PROPERTY* record)
{
    if (!record)
        return 0;
    SectionLock lock(g_CriticalSection);
    EnsureSettingsFolder();
    plist::writeXmlFile(SettingsFilePath(), plist::Value(dictionaryFrom(record)));
    return 0;
}

void ReadUseSerialTag(_RAVEL_INFO* info)
{
    if (!info)
        return;
    info->boUseSerialTag = false;
    EnsureSettingsFolder();
    const std::string settingsFile = SettingsFilePath();
    const std::string source = fileExists(settingsFile) ? settingsFile : FallbackSettingsFilePath();
    // A new file never sets the key, so any record of a new file will do here.
    _RAVEL_PROPERTY defaults{};
    const plist::Dictionary dictionary = fileExists(source)
                                             ? settingsKeys(source, dictionaryFrom(newFileRecord(&defaults)))
                                             : plist::Dictionary{};
    auto it = dictionary.find("UseSerialTag");
    info->boUseSerialTag = it != dictionary.end() && numberOf(&it->second).value_or(0) != 0;
}
