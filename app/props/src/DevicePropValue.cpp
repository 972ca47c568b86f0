/*
 * Stores one property value as an untyped block plus a kind tag that decides how the block is
 * read, copied and freed. Where a setter duplicates caller data, it does so before it clears the
 * old payload, because the data may lie in that payload. Typed getters check the tag and throw a
 * string literal on a mismatch. An ownership flag separates blocks this value must free from a
 * pointer it merely passes on. The free functions at the end build and strip sortable map keys and
 * check the results of a whole map.
 */
#include "props/DevicePropValue.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

using StringLongMap = std::map<std::string, long>;

// The size of each record kind's block; 0 for the kinds that are not records.
std::size_t RecordSize(std::uint32_t kind)
{
    // Each record kind needs a case here: CopyPayloadFrom takes the block size from this function,
    // so a kind that falls to the default would be copied as zero bytes.
    switch (kind) {
    case kPropKindFocusArea: return sizeof(FocusAreaRecord);
    case kPropKindMediaCapacity: return sizeof(MediaCapacityRecord);
    case kPropKindMediaStatus: return sizeof(MediaStatusRecord);
    case kPropKindWhiteBalanceTune: return sizeof(WhiteBalanceTuneRecord);
    case kPropKindFrameGuideGridInfo: return sizeof(FrameGuideGridInfoRecord);
    case kPropKindCopyright: return sizeof(CopyrightRecord);
    case kPropKindFolderName: return sizeof(FolderNameRecord);
    case kPropKindCropAreaFrameInfo: return sizeof(CropAreaFrameInfoRecord);
    case kPropKindCustomWBMode: return sizeof(CustomWBModeRecord);
    case kPropKindFocusLimiter: return sizeof(FocusLimiterRecord);
    case kPropKindFocusLimiterPos: return sizeof(FocusLimiterPosRecord);
    case kPropKindColorMonochrome: return sizeof(ColorMonochromeRecord);
    case kPropKindCommandDialStatus: return sizeof(CommandDialStatusRecord);
    case kPropKindFocusAreaCustom: return sizeof(FocusAreaCustomRecord);
    default: return 0;
    }
}

// The caller owns the returned array and must release it with delete[].
std::uint8_t* CopyBlock(const void* data, std::size_t size)
{
    auto* block = new std::uint8_t[size];
    std::memcpy(block, data, size);
    return block;
}

}  // namespace

DevicePropValue::DevicePropValue(const DevicePropValue& other)
    : m_lResult(other.m_lResult), m_strKey(other.m_strKey), m_vecParams(other.m_vecParams)
{
    CopyPayloadFrom(other);
}

// Takes over the block and leaves the source empty and unowned, so only one of the two destructors
// frees it.
DevicePropValue::DevicePropValue(DevicePropValue&& other) noexcept
    : m_lResult(other.m_lResult), m_strKey(std::move(other.m_strKey)), m_vecParams(std::move(other.m_vecParams)),
      m_pData(std::exchange(other.m_pData, nullptr)), m_bOwned(std::exchange(other.m_bOwned, 0)),
      m_nKind(std::exchange(other.m_nKind, kPropKindEmpty)), m_nAllocSize(std::exchange(other.m_nAllocSize, 0))
{
    other.m_lResult = -1;
}

DevicePropValue& DevicePropValue::operator=(const DevicePropValue& other)
{
    // The copy is complete before the old payload is freed, so a failed allocation leaves this
    // value as it was.
    if (this != &other) {
        DevicePropValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}

DevicePropValue& DevicePropValue::operator=(DevicePropValue&& other) noexcept
{
    if (this != &other) {
        // Must run before the members are overwritten, because it needs the old pointer, ownership
        // flag and kind to choose the matching delete.
        FreePayload();
        m_pData = std::exchange(other.m_pData, nullptr);
        m_bOwned = std::exchange(other.m_bOwned, 0);
        m_nKind = std::exchange(other.m_nKind, kPropKindEmpty);
        m_nAllocSize = std::exchange(other.m_nAllocSize, 0);
        m_lResult = std::exchange(other.m_lResult, -1);
        m_strKey = std::move(other.m_strKey);
        m_vecParams = std::move(other.m_vecParams);
    }
    return *this;
}

DevicePropValue::~DevicePropValue() { FreePayload(); }

// Frees an owned block but leaves the pointer and the kind as they are. A caller that lives on
// must overwrite the pointer afterwards, or the next call would free the same block again.
void DevicePropValue::FreePayload() noexcept
{
    if (m_pData == nullptr || !m_bOwned)
        return;
    switch (m_nKind) {
    case kPropKindLong: delete static_cast<long*>(m_pData); break;
    case kPropKindString: delete[] static_cast<char*>(m_pData); break;
    case kPropKindVectorLong: delete static_cast<std::vector<long>*>(m_pData); break;
    case kPropKindMapStringLong: delete static_cast<StringLongMap*>(m_pData); break;
    default: delete[] static_cast<std::uint8_t*>(m_pData); break;  // Alloc and record blocks
    }
}

void DevicePropValue::CopyPayloadFrom(const DevicePropValue& other)
{
    m_nKind = other.m_nKind;
    m_bOwned = other.m_bOwned;
    m_nAllocSize = other.m_nAllocSize;
    if (other.m_pData == nullptr || !other.m_bOwned) {
        m_pData = other.m_pData;  // nothing, or the caller's own block that nobody frees
        return;
    }
    switch (other.m_nKind) {
    case kPropKindLong: m_pData = new long(*static_cast<const long*>(other.m_pData)); break;
    case kPropKindString: {
        const char* text = static_cast<const char*>(other.m_pData);
        // The extra byte carries the terminator: "abc" is copied as 4 bytes.
        m_pData = CopyBlock(text, std::strlen(text) + 1);
        break;
    }
    case kPropKindVectorLong:
        m_pData = new std::vector<long>(*static_cast<const std::vector<long>*>(other.m_pData));
        break;
    case kPropKindMapStringLong: m_pData = new StringLongMap(*static_cast<const StringLongMap*>(other.m_pData)); break;
    // A raw block does not reveal its length, so the copy depends on the size that SetAlloc
    // recorded.
    case kPropKindAlloc: m_pData = CopyBlock(other.m_pData, other.m_nAllocSize); break;
    default: m_pData = CopyBlock(other.m_pData, RecordSize(other.m_nKind)); break;
    }
}

// Without a payload this changes nothing, not even the kind, result or parameters. With one, it
// resets all of these but keeps m_strKey. Setters call it too, so a result or parameters stored
// before a setter runs are lost if the value already held a payload.
void DevicePropValue::Clear()
{
    if (m_pData == nullptr)
        return;
    FreePayload();
    m_nKind = kPropKindEmpty;
    m_pData = nullptr;
    m_nAllocSize = 0;
    m_lResult = -1;
    m_vecParams.clear();
}

void DevicePropValue::SetLong(long value)
{
    Clear();
    m_nKind = kPropKindLong;
    m_bOwned = 1;
    m_pData = new long(value);
}

// The getters throw a const char*, which a handler for std::exception does not catch.
long DevicePropValue::GetLong() const
{
    if (m_nKind != kPropKindLong)
        throw "Not long";
    return *static_cast<const long*>(m_pData);
}

// Copies the block when size is at least 1 and returns true. Below that it keeps the caller's
// pointer itself, so the caller must keep the block alive as long as this value or a copy of it
// uses the pointer.
bool DevicePropValue::SetAlloc(const void* data, long size)
{
    if (size >= 1) {
        std::uint8_t* copy = CopyBlock(data, static_cast<std::size_t>(size));  // data may be this value's own
        Clear();
        m_pData = copy;
        m_nAllocSize = static_cast<std::size_t>(size);
        m_bOwned = 1;
    } else {
        Clear();
        m_pData = const_cast<void*>(data);
        m_bOwned = 0;
    }
    m_nKind = kPropKindAlloc;
    return size > 0;
}

// Refuses only an empty value, so it also hands out the payload of the other kinds, and it returns
// null after SetEmptyAlloc.
const void* DevicePropValue::GetAlloc() const
{
    if (m_nKind == kPropKindEmpty)
        throw "Not Alloc";
    return m_pData;
}

void DevicePropValue::SetEmptyAlloc()
{
    Clear();
    m_nKind = kPropKindAlloc;
}

void DevicePropValue::SetString(const char* text)
{
    std::uint8_t* copy = CopyBlock(text, std::strlen(text) + 1);  // before Clear: text may be this value's own
    Clear();
    m_nKind = kPropKindString;
    m_bOwned = 1;
    m_pData = copy;
}

// The text still belongs to this value, so the pointer dies with the next setter, Clear or
// destruction.
const char* DevicePropValue::GetString() const
{
    if (m_nKind != kPropKindString)
        throw "Not String";
    return static_cast<const char*>(m_pData);
}

void DevicePropValue::SetVectorLong(const std::vector<long>& values)
{
    auto* copy = new std::vector<long>(values);  // before Clear: values may be this value's own vector
    Clear();
    m_nKind = kPropKindVectorLong;
    m_bOwned = 1;
    m_pData = copy;
}

const std::vector<long>* DevicePropValue::GetVectorLong() const
{
    if (m_nKind != kPropKindVectorLong)
        throw "Not vector<long>";
    return static_cast<const std::vector<long>*>(m_pData);
}

void DevicePropValue::SetMapStringLong(const std::map<std::string, long>& values)
{
    auto* copy = new StringLongMap(values);  // before Clear: values may be this value's own map
    Clear();
    m_nKind = kPropKindMapStringLong;
    m_bOwned = 1;
    m_pData = copy;
}

const std::map<std::string, long>* DevicePropValue::GetMapStringLong() const
{
    if (m_nKind != kPropKindMapStringLong)
        throw "Not map<string, long>";
    return static_cast<const StringLongMap*>(m_pData);
}

// The size must equal RecordSize(kind), because later copies derive the length from the kind and
// not from this argument.
void DevicePropValue::SetRecord(std::uint32_t kind, const void* record, std::size_t size)
{
    std::uint8_t* copy = CopyBlock(record, size);  // before Clear: the record may be this value's own
    Clear();
    m_nKind = kind;
    m_bOwned = 1;
    m_pData = copy;
}

const void* DevicePropValue::GetRecord(std::uint32_t kind, const char* notKind) const
{
    if (m_nKind != kind)
        throw notKind;
    return m_pData;
}

// Pasting one name into method, tag and type keeps the three in step: FocusArea yields
// SetFocusArea and GetFocusArea, which use kPropKindFocusArea and FocusAreaRecord and throw "Not
// FocusArea".
#define OMBRIX_PROP_RECORD_KIND(Name)                                                                                  \
    void DevicePropValue::Set##Name(const Name##Record* record)                                                        \
    {                                                                                                                  \
        SetRecord(kPropKind##Name, record, sizeof(Name##Record));                                                      \
    }                                                                                                                  \
    const Name##Record* DevicePropValue::Get##Name() const                                                             \
    {                                                                                                                  \
        return static_cast<const Name##Record*>(GetRecord(kPropKind##Name, "Not " #Name));                             \
    }

OMBRIX_PROP_RECORD_KIND(FocusArea)
OMBRIX_PROP_RECORD_KIND(MediaCapacity)
OMBRIX_PROP_RECORD_KIND(MediaStatus)
OMBRIX_PROP_RECORD_KIND(WhiteBalanceTune)
OMBRIX_PROP_RECORD_KIND(FrameGuideGridInfo)
OMBRIX_PROP_RECORD_KIND(Copyright)
OMBRIX_PROP_RECORD_KIND(FolderName)
OMBRIX_PROP_RECORD_KIND(CropAreaFrameInfo)
OMBRIX_PROP_RECORD_KIND(CustomWBMode)
OMBRIX_PROP_RECORD_KIND(FocusLimiter)
OMBRIX_PROP_RECORD_KIND(FocusLimiterPos)
OMBRIX_PROP_RECORD_KIND(ColorMonochrome)
OMBRIX_PROP_RECORD_KIND(CommandDialStatus)
OMBRIX_PROP_RECORD_KIND(FocusAreaCustom)

#undef OMBRIX_PROP_RECORD_KIND

std::string MakeOrderedPropKey(long sequence, const std::string& name)
{
    // Padding to four digits makes the text order of a map follow the sequence: 2 and 10 become
    // "0002:" and "0010:", while a bare "10:" would sort before "2:". This holds for 0 to 9999;
    // "12345:" sorts before "9999:".
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "%04ld:", sequence);
    return prefix + name;
}

std::string StripOrderedPropKey(const std::string& key)
{
    // Only the first colon counts, so "12:ab" gives "ab". A key without a colon comes back whole,
    // but an unprefixed name that contains one loses its front part.
    const std::size_t colon = key.find(':');
    return colon == std::string::npos ? key : key.substr(colon + 1);
}

bool IsAllPropValueValid(const DevicePropValueMap& map)
{
    // An empty map passes. A value whose result is still -1 fails like one with an error code.
    for (const auto& [name, value] : map)
        if (value.m_lResult != 0)
            return false;
    return true;
}
