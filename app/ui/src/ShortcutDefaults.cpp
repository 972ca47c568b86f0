/*
 * Reads the shortcut defaults from a property list into a table of RAVEL_SHORTCUT_COUNT entries.
 * ReadShortcutDefaults parses the file, checks that its root is an array and hands the elements
 * one by one to readEntry, which checks the types and ranges and copies the texts with readText.
 * The first failure ends the read: its reason comes back through the error pointers, gains the
 * entry number on the way, and the caller gets nullopt instead of a partial table.
 */
#include "ui/ShortcutDefaults.h"

#include <cstdint>
#include <cstring>

#include "host/PropertyList.h"
#include "platform/TextFields.h"

namespace {

// Returns false in every case, so a check can store its reason and fail in one return statement.
// With a null error the reason is dropped.
bool fail(std::string* error, std::string reason)
{
    if (error)
        *error = std::move(reason);
    return false;
}

// A text that fits the field with its terminator: the file is ours, so one that does not is a mistake, not cut.
template <std::size_t N>
bool readText(const host::plist::Value& entry, const char* key, bool required, char (&field)[N], std::string* error)
{
    const host::plist::Value* value = entry.find(key);
    if (!value)
        return !required || fail(error, std::string("no ") + key);
    const std::string* text = value->string();
    // The size must stay below N to leave room for the terminator: a char[8] field takes at most 7
    // bytes. An embedded NUL would end the text early for a reader that stops at the first one.
    if (!text || text->size() >= N || text->find('\0') != std::string::npos)
        return fail(error, std::string(key) + " is no text of at most " + std::to_string(N - 1) + " bytes");
    platform::copyTextField(field, *text);
    return true;
}

bool readEntry(const host::plist::Value& value, _SHORTCUT_INFO& entry, std::string* error)
{
    if (!value.dictionary())
        return fail(error, "not a dictionary");
    const host::plist::Value* function = value.find("Function");
    const auto number = function ? function->integer() : std::nullopt;
    // The range is checked on the wide integer, before the cast below could change the number.
    if (!number || *number < INT32_MIN || *number > INT32_MAX)
        return fail(error, "no integer Function");
    entry.sFunction = static_cast<std::int32_t>(*number);
    if (!readText(value, "Key", true, entry.sKey, error) ||
        !readText(value, "DefaultValue", false, entry.sDefaultValue, error))
        return false;
    std::memcpy(entry.sValue, entry.sDefaultValue, sizeof entry.sValue);
    if (const host::plist::Value* readOnly = value.find("ReadOnly")) {
        if (!readOnly->boolean())
            return fail(error, "ReadOnly is no boolean");
        entry.sReadOnly = *readOnly->boolean();
    }
    if (const host::plist::Value* link = value.find("LinkageFunction")) {
        const auto index = link->integer();
        // The count itself is accepted: it is one past the last index and stands for "no link".
        if (!index || *index < 0 || *index > static_cast<std::int64_t>(RAVEL_SHORTCUT_COUNT))
            return fail(error, "LinkageFunction is no entry number from 0 to 32");
        entry.sLinkageFunction = static_cast<std::int32_t>(*index);
    }
    return true;
}

}  // namespace

std::optional<std::vector<_SHORTCUT_INFO>> ReadShortcutDefaults(const std::string& path, std::string* error)
{
    const auto read = host::plist::readFile(path);
    if (const auto* parse = std::get_if<host::plist::ParseError>(&read)) {
        fail(error, "not a property list: " + parse->message);
        return std::nullopt;
    }
    const host::plist::Array* list = std::get<host::plist::Value>(read).array();
    if (!list || list->size() > RAVEL_SHORTCUT_COUNT) {
        fail(error, "not an array of at most " + std::to_string(RAVEL_SHORTCUT_COUNT) + " entries");
        return std::nullopt;
    }
    std::vector<_SHORTCUT_INFO> entries(RAVEL_SHORTCUT_COUNT);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Set before the entry is read, because LinkageFunction is optional and a zero left here
        // would mean a link to entry 0. Positions past the end of a shorter array keep this mark
        // too.
        entries[i].sLinkageFunction = static_cast<std::int32_t>(RAVEL_SHORTCUT_COUNT);
        std::string why;
        if (i < list->size() && !readEntry((*list)[i], entries[i], &why)) {
            fail(error, "entry " + std::to_string(i) + ": " + why);
            return std::nullopt;
        }
    }
    return entries;
}
