/*
 * Checks how a property value stores, hands out, copies and frees each kind of payload, and how
 * maps of such values behave. A table with one row per kind drives the broad tests: each row knows
 * how to set its kind, read it back and which text its getter throws. Single tests then cover the
 * rules that differ by case, such as unowned blocks, clearing without a payload and setting a
 * value from its own data. Several tests rely on AddressSanitizer to notice a double free or a
 * leak, which no expectation here checks directly.
 */
#include "props/DevicePropValue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The text a getter threw, or "" when it returned.
std::string Thrown(const std::function<void()>& get)
{
    // Only string literals are caught; an exception of another type leaves this function and fails
    // the test.
    try {
        get();
    } catch (const char* text) {
        return text;
    }
    return "";
}

// One row per payload kind. The tag is written as a plain number in AllKinds, so a changed kind
// constant makes a test fail instead of passing unnoticed.
struct KindCase {
    const char* name;
    std::uint32_t tag;
    std::function<void(DevicePropValue&)> set;
    std::function<const void*(const DevicePropValue&)> get;  // nullptr answers for GetLong
    // The exact text the getter throws for a value of another kind.
    const char* notKind;
    std::size_t bytes = 0;  // payload bytes of a block kind (Alloc, String, records)
};

// Gives each byte of the record its own predictable value, counting up from seed and wrapping
// after 255, so a copy that is cut short or shifted shows up in a comparison. Record must be a
// plain type that may be written byte by byte.
template <typename Record>
Record Filled(std::uint8_t seed)
{
    Record record;
    auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
    for (std::size_t i = 0; i < sizeof record; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i);
    return record;
}

// Builds the row for a record kind from its name. The tag doubles as the seed, so records of
// different kinds start with different bytes.
#define RECORD_CASE(Name, tag)                                                                                         \
    KindCase                                                                                                           \
    {                                                                                                                  \
#Name, tag, [](DevicePropValue& v) { auto r = Filled<Name##Record>(tag); v.Set##Name(&r); },     \
             [](const DevicePropValue& v) -> const void* { return v.Get##Name(); }, "Not " #Name,               \
             sizeof(Name##Record)                     \
    }

std::vector<KindCase> AllKinds()
{
    // Static storage lets the lambda below use the block without capturing it, and keeps it valid
    // after this function returns.
    static const char block[3] = {1, 2, 3};
    return {
        {"Long", 1, [](DevicePropValue& v) { v.SetLong(7); },
         [](const DevicePropValue& v) -> const void* {
             // GetLong returns a number and not a pointer, so the row runs it just for its
             // possible throw and answers null.
             v.GetLong();
             return nullptr;
         },
         "Not long"},
        {"Alloc", 2, [](DevicePropValue& v) { v.SetAlloc(block, sizeof block); },
         [](const DevicePropValue& v) { return v.GetAlloc(); }, "Not Alloc", sizeof block},
        {"String", 3, [](DevicePropValue& v) { v.SetString("abc"); },
         [](const DevicePropValue& v) -> const void* { return v.GetString(); }, "Not String", 4},
        RECORD_CASE(FocusArea, 4),
        RECORD_CASE(MediaCapacity, 5),
        RECORD_CASE(MediaStatus, 6),
        RECORD_CASE(WhiteBalanceTune, 7),
        RECORD_CASE(FrameGuideGridInfo, 8),
        RECORD_CASE(Copyright, 9),
        RECORD_CASE(FolderName, 12),
        RECORD_CASE(CropAreaFrameInfo, 13),
        RECORD_CASE(CustomWBMode, 14),
        RECORD_CASE(FocusLimiter, 15),
        RECORD_CASE(FocusLimiterPos, 16),
        RECORD_CASE(ColorMonochrome, 17),
        RECORD_CASE(CommandDialStatus, 18),
        RECORD_CASE(FocusAreaCustom, 19),
        {"VectorLong", 10,
         [](DevicePropValue& v) {
             v.SetVectorLong({4, 5, 6});
         },
         [](const DevicePropValue& v) -> const void* { return v.GetVectorLong(); }, "Not vector<long>"},
        {"MapStringLong", 11,
         [](DevicePropValue& v) {
             v.SetMapStringLong({{"_VAL", 3}});
         },
         [](const DevicePropValue& v) -> const void* { return v.GetMapStringLong(); }, "Not map<string, long>"},
    };
}

// Whether two values of one kind hold equal payloads.
bool SamePayload(const KindCase& kind, const DevicePropValue& a, const DevicePropValue& b)
{
    // A long, a vector and a map are compared by value. Comparing the bytes of a vector or map
    // object would compare its internal pointers, which differ between deep copies. The remaining
    // kinds are flat blocks, for which the byte count of the row is enough.
    switch (a.Kind()) {
    case kPropKindLong: return a.GetLong() == b.GetLong();
    case kPropKindVectorLong: return *a.GetVectorLong() == *b.GetVectorLong();
    case kPropKindMapStringLong: return *a.GetMapStringLong() == *b.GetMapStringLong();
    default: return std::memcmp(kind.get(a), kind.get(b), kind.bytes) == 0;
    }
}

}  // namespace

TEST(DevicePropValue, NewValueIsEmptyAndRefusesEveryGetter)
{
    DevicePropValue value;
    EXPECT_EQ(value.Kind(), kPropKindEmpty);
    EXPECT_EQ(value.m_lResult, -1);
    EXPECT_TRUE(value.m_strKey.empty());
    EXPECT_TRUE(value.m_vecParams.empty());
    // GetAlloc belongs to the refusing getters here, because the value is still of the empty kind.
    for (const KindCase& kind : AllKinds())
        EXPECT_EQ(Thrown([&] { kind.get(value); }), kind.notKind) << kind.name;
}

TEST(DevicePropValue, EachSetterStoresItsKindAndOnlyItsGetterAnswers)
{
    const std::vector<KindCase> kinds = AllKinds();
    for (const KindCase& kind : kinds) {
        DevicePropValue value;
        kind.set(value);
        EXPECT_EQ(value.Kind(), kind.tag) << kind.name;
        EXPECT_TRUE(value.IsOwned()) << kind.name;
        // Reads each kind through each getter, so a getter that accepts a foreign tag is found
        // along with one that refuses its own.
        for (const KindCase& other : kinds) {
            // GetAlloc refuses only an empty value: it hands out the payload of every kind.
            const bool answers = other.tag == kind.tag || other.tag == kPropKindAlloc;
            EXPECT_EQ(Thrown([&] { other.get(value); }), answers ? "" : other.notKind)
                << kind.name << " read as " << other.name;
        }
    }
}

TEST(DevicePropValue, SettersCopyTheirArgument)
{
    FocusAreaRecord area{{1, 2, 3}};
    std::vector<long> list{1, 2};
    char text[] = "abc";
    DevicePropValue a, v, s;
    a.SetFocusArea(&area);
    v.SetVectorLong(list);
    s.SetString(text);
    // Changing the arguments after the setters ran shows whether a value kept a copy or a
    // reference.
    area.value[0] = 99;
    list.push_back(3);
    text[0] = 'x';
    EXPECT_EQ(a.GetFocusArea()->value[0], 1);
    EXPECT_NE(static_cast<const void*>(a.GetFocusArea()), static_cast<const void*>(&area));
    EXPECT_EQ(*v.GetVectorLong(), (std::vector<long>{1, 2}));
    EXPECT_STREQ(s.GetString(), "abc");
}

TEST(DevicePropValue, AllocBelowOneByteKeepsTheCallersPointerUnowned)
{
    // The block lives on the stack: freeing it would be caught by AddressSanitizer.
    char callerBlock[4] = {9, 8, 7, 6};
    DevicePropValue value;
    // Size 0 selects the branch that keeps the pointer and reports false, although the kind still
    // becomes Alloc.
    EXPECT_FALSE(value.SetAlloc(callerBlock, 0));
    EXPECT_EQ(value.Kind(), kPropKindAlloc);
    EXPECT_EQ(value.GetAlloc(), callerBlock);
    EXPECT_FALSE(value.IsOwned());

    DevicePropValue copy(value);  // shares the caller's block, owns nothing
    EXPECT_EQ(copy.GetAlloc(), callerBlock);

    // Clear forgets the pointer without freeing it, because the value does not own the block.
    value.Clear();
    EXPECT_EQ(value.Kind(), kPropKindEmpty);
    EXPECT_EQ(Thrown([&] { value.GetAlloc(); }), "Not Alloc");

    // The same block with a real size is copied, so the value now owns memory of its own at
    // another address.
    EXPECT_TRUE(value.SetAlloc(callerBlock, 4));
    EXPECT_TRUE(value.IsOwned());
    EXPECT_NE(value.GetAlloc(), callerBlock);
    EXPECT_EQ(std::memcmp(value.GetAlloc(), callerBlock, 4), 0);
}

TEST(DevicePropValue, AssignLongOverATextFreesItAndResetsResultAndParameters)
{
    DevicePropValue value;
    value.SetString("abc");
    // The text set above is what lets the later clearing take effect; over a value without a
    // payload, the result and the parameters would stay.
    value.m_lResult = 0;
    value.m_vecParams = {2};
    value.m_strKey = "KVCamera_AEMode_P";
    value.AssignLong(5);
    EXPECT_EQ(value.GetLong(), 5);
    EXPECT_EQ(value.m_lResult, -1);
    EXPECT_TRUE(value.m_vecParams.empty());
    EXPECT_EQ(value.m_strKey, "KVCamera_AEMode_P");  // the key survives Clear
    EXPECT_EQ(Thrown([&] { value.GetString(); }), "Not String");
}

TEST(DevicePropValue, ClearWithoutPayloadChangesNothing)
{
    DevicePropValue request;
    // SetEmptyAlloc gives a kind but no block, so for Clear this value has no payload, however it
    // is tagged.
    request.m_vecParams = {3};
    request.SetEmptyAlloc();
    EXPECT_EQ(request.Kind(), kPropKindAlloc);
    EXPECT_EQ(request.GetAlloc(), nullptr);
    request.m_vecParams = {3};
    request.m_lResult = 0;
    // Returns at once because the data pointer is null, which is why the kind, result and
    // parameters below are unchanged.
    request.Clear();
    EXPECT_EQ(request.Kind(), kPropKindAlloc);
    EXPECT_EQ(request.m_lResult, 0);
    EXPECT_EQ(request.m_vecParams, (std::vector<long>{3}));

    // The counterpart with a real payload, where the same call resets the kind, result and
    // parameters.
    DevicePropValue filled;
    filled.SetLong(1);
    filled.m_vecParams = {3};
    filled.m_lResult = 0;
    filled.Clear();
    EXPECT_EQ(filled.Kind(), kPropKindEmpty);
    EXPECT_EQ(filled.m_lResult, -1);
    EXPECT_TRUE(filled.m_vecParams.empty());
}

TEST(DevicePropValue, SettingFromItsOwnPayloadKeepsTheData)
{
    DevicePropValue value;
    value.SetString("own text");
    // The argument points into the block that the setter is about to free, so this works only
    // because the copy is made before Clear.
    value.SetString(value.GetString());
    EXPECT_STREQ(value.GetString(), "own text");

    value.SetVectorLong({1, 2, 3});
    // Passes the value's own vector back in, which would be destroyed too early if the setter
    // cleared first.
    value.AssignVectorLongPtr(value.GetVectorLong());
    EXPECT_EQ(*value.GetVectorLong(), (std::vector<long>{1, 2, 3}));

    const WhiteBalanceTuneRecord tune{{-3, 4}};
    value.AssignWhiteBalanceTune(tune);
    // The same rule for a record: the pointer leads into the block being replaced.
    value.AssignWhiteBalanceTunePtr(value.GetWhiteBalanceTune());
    EXPECT_EQ(value.ToWhiteBalanceTune()->value[1], 4);
}

TEST(DevicePropValue, CopiesAreDeepAndMovesHandOver)
{
    for (const KindCase& kind : AllKinds()) {
        DevicePropValue original;
        // The result, key and parameters are set after the payload, in the order that also works
        // for a value being reused.
        kind.set(original);
        original.m_lResult = 0;
        original.m_strKey = "key";
        original.m_vecParams = {1};

        DevicePropValue copy(original);
        EXPECT_EQ(copy.Kind(), original.Kind()) << kind.name;
        EXPECT_EQ(copy.m_lResult, 0);
        EXPECT_EQ(copy.m_strKey, "key");
        EXPECT_EQ(copy.m_vecParams, (std::vector<long>{1}));
        // Different addresses with equal content are the mark of a deep copy; equal addresses
        // would end in a double free.
        EXPECT_NE(copy.Data(), original.Data()) << kind.name;
        EXPECT_TRUE(SamePayload(kind, copy, original)) << kind.name;

        DevicePropValue assigned;
        // Gives the target an owned text first, so the assignment has to release a payload of
        // another kind.
        assigned.SetString("replaced");
        assigned = copy;  // frees "replaced", copies the payload
        EXPECT_NE(assigned.Data(), copy.Data()) << kind.name;
        EXPECT_TRUE(SamePayload(kind, assigned, original)) << kind.name;

        // An unchanged address after both moves proves that the block was handed over and not
        // copied.
        const void* payload = copy.Data();
        DevicePropValue moved(std::move(copy));
        EXPECT_EQ(moved.Data(), payload) << kind.name;
        // Reading a moved-from value is valid here because the move constructor sets its kind to
        // empty.
        EXPECT_EQ(copy.Kind(), kPropKindEmpty);  // the moved-from value is empty
        // Move assignment over a filled value must also free the payload that original held so
        // far.
        original = std::move(moved);
        EXPECT_EQ(original.Data(), payload) << kind.name;
    }
}

TEST(DevicePropValue, RecordCopiesHoldTheSameBytes)
{
    const auto limiter = Filled<FocusLimiterRecord>(40);
    DevicePropValue value;
    value.AssignFocusLimiter(limiter);
    DevicePropValue copy = value;
    // Clearing the source first makes sure the comparison reads memory that belongs to the copy.
    value.Clear();
    EXPECT_EQ(std::memcmp(copy.GetFocusLimiter(), &limiter, sizeof limiter), 0);
    const FolderNameRecord folder{123, {'A', 'B', 'C', 'D', 'E', 0}};
    // Replaces the FocusLimiter record by one of another kind, so the old block has to be freed
    // and the tag changed.
    copy.AssignFolderNamePtr(&folder);
    EXPECT_EQ(copy.ToFolderName()->number, 123);
    EXPECT_STREQ(copy.ToFolderName()->text, "ABCDE");
}

TEST(DevicePropValueMap, OrderedKeysSortBySequenceAndStripToTheName)
{
    DevicePropValueMap map;
    // The entries go in as 10, 2, 1, so the expected order can come only from the padded keys and
    // not from insertion.
    map[MakeOrderedPropKey(10, "Aperture")].AssignLong(1);
    map[MakeOrderedPropKey(2, "ShutterSpeed")].AssignLong(2);
    map["0001:FocusArea"].AssignLong(3);
    std::vector<std::string> order;
    for (const auto& [key, value] : map)
        order.push_back(key);
    EXPECT_EQ(order, (std::vector<std::string>{"0001:FocusArea", "0002:ShutterSpeed", "0010:Aperture"}));

    // Everything up to the first ':' is the prefix, however many digits the sequence took.
    EXPECT_EQ(MakeOrderedPropKey(12345, "FocusArea"), "12345:FocusArea");
    // The rows cover a padded prefix, one longer than four digits, a name without a prefix, a
    // short prefix, and a prefix with nothing after it.
    const std::pair<const char*, const char*> strips[] = {
        {"0002:ShutterSpeed", "ShutterSpeed"},
        {"12345:FocusArea", "FocusArea"},
        {"ShutterSpeed", "ShutterSpeed"},
        {"12:ab", "ab"},
        {"0004:", ""},
    };
    for (const auto& [key, name] : strips)
        EXPECT_EQ(StripOrderedPropKey(key), name) << key;
}

TEST(DevicePropValueMap, AllValidOnlyWhenEveryResultIsZero)
{
    DevicePropValueMap map;
    // With no entry there is nothing to fail, so an empty map counts as valid.
    EXPECT_TRUE(IsAllPropValueValid(map));
    map["AEMode"].m_lResult = 0;
    map["Aperture"].m_lResult = 0;
    EXPECT_TRUE(IsAllPropValueValid(map));
    map["ShutterSpeed"];  // a lookup inserts a value not read yet
    EXPECT_FALSE(IsAllPropValueValid(map));
    // Any nonzero result makes the whole map invalid, whether it is this code or the -1 of a value
    // not read yet.
    map["ShutterSpeed"].m_lResult = 0x2002;
    EXPECT_FALSE(IsAllPropValueValid(map));
    map["ShutterSpeed"].m_lResult = 0;
    EXPECT_TRUE(IsAllPropValueValid(map));
}

TEST(DevicePropValueMap, EntriesOwnTheirPayloadsAcrossMapCopies)
{
    DevicePropValueMap map;
    // The seed 1 becomes the first byte of the record, which the last check of this test reads
    // back.
    map["Copyright"].AssignCopyright(Filled<CopyrightRecord>(1));
    map["Values"].AssignMapStringLong({{"_VAL", 1}, {"_PARAM1", 2}});
    DevicePropValueMap copy = map;
    // The original's payloads are freed here, so the lookups below succeed only if the copied map
    // has its own.
    map.clear();  // AddressSanitizer: no double free and no leak of either map's payloads
    EXPECT_EQ(copy["Values"].GetMapStringLong()->at("_PARAM1"), 2);
    EXPECT_EQ(copy["Copyright"].GetCopyright()->text[0][0], 1);
}
