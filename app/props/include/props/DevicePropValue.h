#pragma once
// One camera property value as the application carries it: a tagged union of a long, a text, a byte block, a
// list or map, or one of the fixed records below, with the result of the camera call behind it, the value key
// that names it and the request parameters a reader passes on to the camera.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The fixed records. Their layouts are the ones the camera session fills from the camera and reads back.
struct FocusAreaRecord {
    std::int64_t value[3];
};
struct MediaCapacityRecord {
    std::int64_t slot[3][4];  // media slots 1, 2 and 3
};
struct MediaStatusRecord {
    std::int64_t slot[3];
};
struct WhiteBalanceTuneRecord {
    std::int64_t value[2];
};
struct FrameGuideGridInfoRecord {
    std::uint8_t half[2][112];  // the two halves as the camera gives them
};
struct CopyrightRecord {
    char text[2][256];
};
#pragma pack(push, 1)
struct FolderNameRecord {
    std::int64_t number;
    char text[6];
};
#pragma pack(pop)
struct CropAreaFrameInfoRecord {
    std::uint8_t bytes[64];
};
struct CustomWBModeRecord {
    std::uint8_t bytes[32];
};
// The custom white-balance record's first three 64-bit words: the frame's x, its y and its size.
constexpr std::size_t kCustomWBXWord = 0, kCustomWBYWord = 1, kCustomWBSizeWord = 2;
struct FocusLimiterRecord {
    std::uint8_t first[48];
    std::int64_t lowerPosition;
    std::uint8_t second[48];
};
struct FocusLimiterPosRecord {
    std::int64_t value[2];
};
struct ColorMonochromeRecord {
    std::int64_t value[2];
};
struct CommandDialStatusRecord {
    std::int64_t value[4];
};
struct FocusAreaCustomRecord {
    std::int64_t size[3][2];  // {width, height} of the three custom focus-area sizes
};

static_assert(sizeof(FocusAreaRecord) == 24 && sizeof(MediaCapacityRecord) == 96 && sizeof(MediaStatusRecord) == 24);
static_assert(sizeof(WhiteBalanceTuneRecord) == 16 && sizeof(FrameGuideGridInfoRecord) == 224);
static_assert(sizeof(CopyrightRecord) == 512 && sizeof(FolderNameRecord) == 14 &&
              sizeof(CropAreaFrameInfoRecord) == 64);
static_assert(sizeof(CustomWBModeRecord) == 32 && sizeof(FocusLimiterRecord) == 104);
static_assert(sizeof(FocusLimiterPosRecord) == 16 && sizeof(ColorMonochromeRecord) == 16);
static_assert(sizeof(CommandDialStatusRecord) == 32 && sizeof(FocusAreaCustomRecord) == 48);

// Kind tags. They are not in the order of the setters: the two containers are 10 and 11.
enum DevicePropValueKind : std::uint32_t {
    kPropKindEmpty = 0,
    kPropKindLong = 1,
    kPropKindAlloc = 2,
    kPropKindString = 3,
    kPropKindFocusArea = 4,
    kPropKindMediaCapacity = 5,
    kPropKindMediaStatus = 6,
    kPropKindWhiteBalanceTune = 7,
    kPropKindFrameGuideGridInfo = 8,
    kPropKindCopyright = 9,
    kPropKindVectorLong = 10,
    kPropKindMapStringLong = 11,
    kPropKindFolderName = 12,
    kPropKindCropAreaFrameInfo = 13,
    kPropKindCustomWBMode = 14,
    kPropKindFocusLimiter = 15,
    kPropKindFocusLimiterPos = 16,
    kPropKindColorMonochrome = 17,
    kPropKindCommandDialStatus = 18,
    kPropKindFocusAreaCustom = 19,
};

// A setter frees the old contents and stores a private copy of the new ones under the new kind; a getter of
// another kind throws its text ("Not long", "Not FocusArea" ...) as a const char*. A pointer a getter returns
// stays valid until the next Clear or setter of the same value.
//
// The value owns what it copied: the destructor frees it, a copy copies it, a move hands it over. Only a byte
// block given with a size below 1 is the caller's own pointer, kept unowned (a copy shares it) and never freed.
class DevicePropValue final {
public:
    DevicePropValue() = default;
    DevicePropValue(const DevicePropValue& other);
    DevicePropValue(DevicePropValue&& other) noexcept;
    DevicePropValue& operator=(const DevicePropValue& other);
    DevicePropValue& operator=(DevicePropValue&& other) noexcept;
    ~DevicePropValue();

    // Frees an owned payload and returns to empty (kind 0, result -1, no request parameters). With no payload
    // nothing changes at all. The key is kept.
    virtual void Clear();

    virtual void SetLong(long value);
    virtual long GetLong() const;
    // A size of 1 or more stores a copy; a smaller size keeps data itself, unowned. True when size > 0.
    virtual bool SetAlloc(const void* data, long size);
    // Throws only for an empty value; an Alloc value without payload gives nullptr.
    virtual const void* GetAlloc() const;
    virtual void SetString(const char* text);  // text must not be nullptr
    virtual const char* GetString() const;
    virtual void SetFocusArea(const FocusAreaRecord* record);
    virtual const FocusAreaRecord* GetFocusArea() const;
    virtual void SetMediaCapacity(const MediaCapacityRecord* record);
    virtual const MediaCapacityRecord* GetMediaCapacity() const;
    virtual void SetMediaStatus(const MediaStatusRecord* record);
    virtual const MediaStatusRecord* GetMediaStatus() const;
    virtual void SetWhiteBalanceTune(const WhiteBalanceTuneRecord* record);
    virtual const WhiteBalanceTuneRecord* GetWhiteBalanceTune() const;
    virtual void SetFrameGuideGridInfo(const FrameGuideGridInfoRecord* record);
    virtual const FrameGuideGridInfoRecord* GetFrameGuideGridInfo() const;
    virtual void SetCopyright(const CopyrightRecord* record);
    virtual const CopyrightRecord* GetCopyright() const;
    virtual void SetFolderName(const FolderNameRecord* record);
    virtual const FolderNameRecord* GetFolderName() const;
    virtual void SetCropAreaFrameInfo(const CropAreaFrameInfoRecord* record);
    virtual const CropAreaFrameInfoRecord* GetCropAreaFrameInfo() const;
    virtual void SetCustomWBMode(const CustomWBModeRecord* record);
    virtual const CustomWBModeRecord* GetCustomWBMode() const;
    virtual void SetFocusLimiter(const FocusLimiterRecord* record);
    virtual const FocusLimiterRecord* GetFocusLimiter() const;
    virtual void SetFocusLimiterPos(const FocusLimiterPosRecord* record);
    virtual const FocusLimiterPosRecord* GetFocusLimiterPos() const;
    virtual void SetColorMonochrome(const ColorMonochromeRecord* record);
    virtual const ColorMonochromeRecord* GetColorMonochrome() const;
    virtual void SetCommandDialStatus(const CommandDialStatusRecord* record);
    virtual const CommandDialStatusRecord* GetCommandDialStatus() const;
    virtual void SetFocusAreaCustom(const FocusAreaCustomRecord* record);
    virtual const FocusAreaCustomRecord* GetFocusAreaCustom() const;
    virtual void SetVectorLong(const std::vector<long>& values);
    virtual const std::vector<long>* GetVectorLong() const;
    virtual void SetMapStringLong(const std::map<std::string, long>& values);
    virtual const std::map<std::string, long>* GetMapStringLong() const;

    // The same operations under the names the readers and writers use.
    virtual long ToLong() const { return GetLong(); }
    virtual void AssignLong(long value) { SetLong(value); }
    virtual const void* ToAlloc() const { return GetAlloc(); }
    // Kind Alloc without a payload: how a reader names a property it wants read.
    virtual void SetEmptyAlloc();
    virtual const char* ToString() const { return GetString(); }
    virtual void AssignString(const char* text) { SetString(text); }
    virtual const FocusAreaRecord* ToFocusArea() const { return GetFocusArea(); }
    virtual void AssignFocusArea(const FocusAreaRecord& r) { SetFocusArea(&r); }
    virtual void AssignFocusAreaPtr(const FocusAreaRecord* r) { SetFocusArea(r); }
    virtual const MediaCapacityRecord* ToMediaCapacity() const { return GetMediaCapacity(); }
    virtual void AssignMediaCapacity(const MediaCapacityRecord& r) { SetMediaCapacity(&r); }
    virtual void AssignMediaCapacityPtr(const MediaCapacityRecord* r) { SetMediaCapacity(r); }
    virtual const MediaStatusRecord* ToMediaStatus() const { return GetMediaStatus(); }
    virtual void AssignMediaStatus(const MediaStatusRecord& r) { SetMediaStatus(&r); }
    virtual void AssignMediaStatusPtr(const MediaStatusRecord* r) { SetMediaStatus(r); }
    virtual const WhiteBalanceTuneRecord* ToWhiteBalanceTune() const { return GetWhiteBalanceTune(); }
    virtual void AssignWhiteBalanceTune(const WhiteBalanceTuneRecord& r) { SetWhiteBalanceTune(&r); }
    virtual void AssignWhiteBalanceTunePtr(const WhiteBalanceTuneRecord* r) { SetWhiteBalanceTune(r); }
    virtual const FrameGuideGridInfoRecord* ToFrameGuideGridInfo() const { return GetFrameGuideGridInfo(); }
    virtual void AssignFrameGuideGridInfo(const FrameGuideGridInfoRecord& r) { SetFrameGuideGridInfo(&r); }
    virtual void AssignFrameGuideGridInfoPtr(const FrameGuideGridInfoRecord* r) { SetFrameGuideGridInfo(r); }
    virtual const CopyrightRecord* ToCopyright() const { return GetCopyright(); }
    virtual void AssignCopyright(const CopyrightRecord& r) { SetCopyright(&r); }
    virtual void AssignCopyrightPtr(const CopyrightRecord* r) { SetCopyright(r); }
    virtual const FolderNameRecord* ToFolderName() const { return GetFolderName(); }
    virtual void AssignFolderName(const FolderNameRecord& r) { SetFolderName(&r); }
    virtual void AssignFolderNamePtr(const FolderNameRecord* r) { SetFolderName(r); }
    virtual const CropAreaFrameInfoRecord* ToCropAreaFrameInfo() const { return GetCropAreaFrameInfo(); }
    virtual void AssignCropAreaFrameInfo(const CropAreaFrameInfoRecord& r) { SetCropAreaFrameInfo(&r); }
    virtual void AssignCropAreaFrameInfoPtr(const CropAreaFrameInfoRecord* r) { SetCropAreaFrameInfo(r); }
    virtual const CustomWBModeRecord* ToCustomWBMode() const { return GetCustomWBMode(); }
    virtual void AssignCustomWBMode(const CustomWBModeRecord& r) { SetCustomWBMode(&r); }
    virtual void AssignCustomWBModePtr(const CustomWBModeRecord* r) { SetCustomWBMode(r); }
    virtual const FocusLimiterRecord* ToFocusLimiter() const { return GetFocusLimiter(); }
    virtual void AssignFocusLimiter(const FocusLimiterRecord& r) { SetFocusLimiter(&r); }
    virtual void AssignFocusLimiterPtr(const FocusLimiterRecord* r) { SetFocusLimiter(r); }
    virtual const FocusLimiterPosRecord* ToFocusLimiterPos() const { return GetFocusLimiterPos(); }
    virtual void AssignFocusLimiterPos(const FocusLimiterPosRecord& r) { SetFocusLimiterPos(&r); }
    virtual void AssignFocusLimiterPosPtr(const FocusLimiterPosRecord* r) { SetFocusLimiterPos(r); }
    virtual const ColorMonochromeRecord* ToColorMonochrome() const { return GetColorMonochrome(); }
    virtual void AssignColorMonochrome(const ColorMonochromeRecord& r) { SetColorMonochrome(&r); }
    virtual void AssignColorMonochromePtr(const ColorMonochromeRecord* r) { SetColorMonochrome(r); }
    virtual const CommandDialStatusRecord* ToCommandDialStatus() const { return GetCommandDialStatus(); }
    virtual void AssignCommandDialStatus(const CommandDialStatusRecord& r) { SetCommandDialStatus(&r); }
    virtual void AssignCommandDialStatusPtr(const CommandDialStatusRecord* r) { SetCommandDialStatus(r); }
    virtual const FocusAreaCustomRecord* ToFocusAreaCustom() const { return GetFocusAreaCustom(); }
    virtual void AssignFocusAreaCustom(const FocusAreaCustomRecord& r) { SetFocusAreaCustom(&r); }
    virtual void AssignFocusAreaCustomPtr(const FocusAreaCustomRecord* r) { SetFocusAreaCustom(r); }
    virtual const std::vector<long>* ToVectorLong() const { return GetVectorLong(); }
    virtual void AssignVectorLong(const std::vector<long>& v) { SetVectorLong(v); }
    virtual void AssignVectorLongPtr(const std::vector<long>* v) { SetVectorLong(*v); }
    virtual const std::map<std::string, long>* ToMapStringLong() const { return GetMapStringLong(); }
    virtual void AssignMapStringLong(const std::map<std::string, long>& m) { SetMapStringLong(m); }
    virtual void AssignMapStringLongPtr(const std::map<std::string, long>* m) { SetMapStringLong(*m); }

    std::uint32_t Kind() const { return m_nKind; }
    bool IsOwned() const { return m_bOwned != 0; }
    const void* Data() const { return m_pData; }

    // Written by the camera session right after it set the payload, so that the setter's Clear does not wipe
    // it: -1 until a camera call was made, 0 success, else the call's error result.
    std::int64_t m_lResult = -1;
    std::string m_strKey;           // value key naming the value; empty when none
    std::vector<long> m_vecParams;  // request parameters; a reader uses the first as an index

private:
    void SetRecord(std::uint32_t kind, const void* record, std::size_t size);
    const void* GetRecord(std::uint32_t kind, const char* notKind) const;
    void FreePayload() noexcept;
    void CopyPayloadFrom(const DevicePropValue& other);

    void* m_pData = nullptr;
    std::uint8_t m_bOwned = 0;
    std::uint32_t m_nKind = kPropKindEmpty;
    std::size_t m_nAllocSize = 0;  // bytes of an owned Alloc block, so that a copy can copy it
};

// Property name (or ordered key) to value: the unit in which properties are read and written.
using DevicePropValueMap = std::map<std::string, DevicePropValue>;

// "%04d:%s": a key whose place in a DevicePropValueMap follows the sequence number, not the name (up to 9999).
std::string MakeOrderedPropKey(long sequence, const std::string& name);
// The property name of a key: the part after its first ':', the order prefix of any length; a key without ':'
// whole. Property names hold no ':'.
std::string StripOrderedPropKey(const std::string& key);

// True when every entry's result is 0, and for an empty map.
bool IsAllPropValueValid(const DevicePropValueMap& map);
