// The module's entry points and functions called directly, with the SDK's generic property exports stood in
// for by FakeSdk (texts longer than a camera field, descriptions the simulator does not give).
#include <cstring>
#include <string>
#include <vector>

#include "FakeSdk.h"
#include "ModuleFixture.h"

namespace {

using ombrix::module::ChangedPropertyRecord;
using ombrix::module::PropData;

// Data type code for a text, in the same place where integer properties pass the codes below.
constexpr long kText = 0xFFFF;
// PTP data type codes for signed and unsigned 16-bit integers. The tests use both, so a module
// that assumed one fixed type would be caught.
constexpr long kInt16 = 3, kUInt16 = 4;
// Form of a property's description: bounds with a step, or a list of the allowed values. A form of
// 0, used further down, gives neither.
constexpr long kRange = 1, kEnumeration = 2;

class EntryPointsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_sdk = host::Bundle::open(MODULES_TEST_RESOURCES "/QVLMAPI.bundle");
        m_module = host::Bundle::open(MODULES_TEST_RESOURCES "/TestAPI.bundle");
        ASSERT_TRUE(m_sdk && m_module);
        ASSERT_TRUE(m_sdk->load()) << m_sdk->lastError();
        ASSERT_TRUE(m_module->load()) << m_module->lastError();
        ASSERT_TRUE(m_entry.bind(*m_module));
        reset = reinterpret_cast<FakeSdkResetFn>(m_sdk->symbol("FakeSdk_Reset"));
        defineInt = reinterpret_cast<FakeSdkDefineIntFn>(m_sdk->symbol("FakeSdk_DefineInt"));
        defineText = reinterpret_cast<FakeSdkDefineTextFn>(m_sdk->symbol("FakeSdk_DefineText"));
        value = reinterpret_cast<FakeSdkValueFn>(m_sdk->symbol("FakeSdk_Value"));
        text = reinterpret_cast<FakeSdkTextFn>(m_sdk->symbol("FakeSdk_Text"));
        calls = reinterpret_cast<FakeSdkCallsFn>(m_sdk->symbol("FakeSdk_Calls"));
        lastCall = reinterpret_cast<FakeSdkLastCallFn>(m_sdk->symbol("FakeSdk_LastCall"));
        // All the control functions are checked before the first is called, since a symbol not
        // found is null and calling it would crash the run.
        ASSERT_TRUE(reset && defineInt && defineText && value && text && calls && lastCall);
        reset();
        // The module refuses a camera it was not given, so without this step the property calls in
        // the tests would return -1.
        ASSERT_EQ(m_entry.init(camera, nullptr), 0);
    }

    void TearDown() override
    {
        // SetUp can stop at any of its assertions, and TearDown runs all the same: hence a test of
        // each pointer. The camera is taken back while the module's code is still loaded, and the
        // module is unloaded before the SDK it calls.
        if (m_entry.exit)
            m_entry.exit(camera, nullptr);
        if (m_module) {
            m_module->unload();
            m_module->release();
        }
        if (m_sdk) {
            m_sdk->unload();
            m_sdk->release();
        }
    }

    // Calls the module function that serves the code, through the name the module gives for it.
    long call(long api, long a1, long a2 = 0, RSDK_HANDLE on = nullptr)
    {
        // The lookup goes the way a host would: code to name, name to symbol, symbol to call. The
        // results -100 and -101 tell a failed lookup from the -1 of the module function itself.
        char name[256] = {}, info[256] = {};
        long count = -1;
        if (m_entry.apiInfo(api, name, &count, info) != 0)
            return -100;
        void* f = m_module->symbol(name);
        if (f == nullptr)
            return -101;
        // A null handle stands for the fixture's camera, so a test cannot use this helper to call
        // a function with a null camera.
        on = on ? on : camera;
        // The pointer has to be cast to the function's real signature, because a call through
        // another type is undefined. Two values give the longer form; any other count is called
        // with a1 alone, so a code with no values or with more than two does not belong here.
        if (count == 2)
            return reinterpret_cast<long (*)(RSDK_HANDLE, long, long)>(f)(on, a1, a2);
        return reinterpret_cast<long (*)(RSDK_HANDLE, long)>(f)(on, a1);
    }

    template <typename T>
    static long word(T* pointer)
    {
        // Outputs and texts travel as integers in the argument list. This holds only where a long
        // is as wide as a pointer.
        return static_cast<long>(reinterpret_cast<std::intptr_t>(pointer));
    }

    char* m_slot = nullptr;
    // The handle is simply the address of a pointer, so the address of another variable serves as
    // a second camera.
    RSDK_HANDLE camera = &m_slot;
    host::Bundle* m_sdk = nullptr;
    host::Bundle* m_module = nullptr;
    ModuleEntryPoints m_entry;
    FakeSdkResetFn reset = nullptr;
    FakeSdkDefineIntFn defineInt = nullptr;
    FakeSdkDefineTextFn defineText = nullptr;
    FakeSdkValueFn value = nullptr;
    FakeSdkTextFn text = nullptr;
    FakeSdkCallsFn calls = nullptr;
    FakeSdkLastCallFn lastCall = nullptr;
};

TEST_F(EntryPointsTest, DescribesTheCodesItServes)
{
    struct Case {
        long api;
        const char* name;
        long count;
        const char* info;
    };
    // The info text is a kind letter followed by one character for each argument: "C**" is a
    // capability call with two, and a bare "S" an action with none.
    const Case cases[] = {
        {0x3328, "MDGetThroughImageZoom", 1, "G*"}, {0x3327, "MDSetThroughImageZoom", 1, "Sl"},
        {0x2181, "MDCapSharpness", 2, "C**"},       {0x4044, "MDGetTextUserComment", 1, "Gp"},
        {0x4043, "MDSetTextUserComment", 1, "Ss"},  {0x3301, "MDActionLiveViewStart", 0, "S"},
        {0x3335, "MDGetFrameLiveView", 2, "G*p"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char name[256], info[256];
        long count = -1;
        ASSERT_EQ(m_entry.apiInfo(c.api, name, &count, info), 0);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(count, c.count);
        EXPECT_STREQ(info, c.info);
    }
    // Every code it serves names a function it exports, with a kind letter and a count that agree.
    int served = 0;
    // Walks the codes 0x1000 to 0x4FFF and skips those refused, so a newly served code in that
    // range is checked without being listed here.
    for (long api = 0x1000; api < 0x5000; ++api) {
        char name[256] = {}, info[256] = {};
        long count = -1;
        if (m_entry.apiInfo(api, name, &count, info) != 0)
            continue;
        ++served;
        SCOPED_TRACE(name);
        EXPECT_NE(m_module->symbol(name), nullptr);
        EXPECT_NE(std::strchr("CGS", info[0]), nullptr);
        // One character is the kind letter, so "G*p" has length 3 and must come with a count of 2.
        EXPECT_EQ(static_cast<long>(std::strlen(info)) - 1, count);
    }
    // Without a lower bound the loop would also pass if the module served nothing.
    EXPECT_GT(served, 100);
    // Outputs not given are left alone.
    EXPECT_EQ(m_entry.apiInfo(0x3328, nullptr, nullptr, nullptr), 0);
}

TEST_F(EntryPointsTest, RefusesCodesItDoesNotServeWithoutWriting)
{
    // 0x1022 needs no property (the close); 0x1303 has its own export; -1 is the SDK's own version query.
    for (long api : {0x1022L, 0x1303L, -1L, 0x9999L, 0L}) {
        SCOPED_TRACE(api);
        char name[256], info[256];
        // Both buffers are marked and the count is set to 77, so a refusal that first clears or
        // fills its outputs is noticed.
        std::memset(name, 'n', sizeof name);
        std::memset(info, 'i', sizeof info);
        long count = 77;
        EXPECT_NE(m_entry.apiInfo(api, name, &count, info), 0);
        EXPECT_EQ(name[0], 'n');
        EXPECT_EQ(info[0], 'i');
        EXPECT_EQ(count, 77);
    }
}

TEST_F(EntryPointsTest, GetAndSetUseTheDataTypeTheCameraDescribes)
{
    const long zooms[] = {1, 2, 4};
    // The arguments after the form are the values, how many there are, the step and the current
    // value: here three values, no step, and 2 as the value that the read must give.
    defineInt(0xD01B, kInt16, kEnumeration, zooms, 3, 0, 2);
    long zoom = 0;
    ASSERT_EQ(call(0x3328, word(&zoom)), 0);
    EXPECT_EQ(zoom, 2);
    EXPECT_EQ(lastCall().code, 0xD01B);
    EXPECT_EQ(lastCall().dataType, kInt16);
    EXPECT_EQ(lastCall().camera, camera);
    EXPECT_EQ(calls(), 2);  // the description once, then the value

    ASSERT_EQ(call(0x3327, -3), 0);
    // A negative number has to reach the property with its sign, which the signed type described
    // above allows.
    EXPECT_EQ(value(0xD01B), -3);
    EXPECT_EQ(lastCall().dataType, kInt16);
    EXPECT_EQ(calls(), 3);  // the data type is known by now

    EXPECT_EQ(call(0x3328, 0), -1);            // no output
    EXPECT_EQ(call(0x2202, word(&zoom)), -1);  // the camera has no 0x500A
    defineText(0x500A, "AF", 2);
    EXPECT_EQ(call(0x2202, word(&zoom)), -1);  // a text property is no integer
}

TEST_F(EntryPointsTest, CapabilityListsKeepToTheCallersRoom)
{
    const long five[] = {10, 20, 30, 40, 50};
    defineInt(0x5015, kUInt16, kEnumeration, five, 5, 0, 10);  // Sharpness, 0x2181
    long count = 0;
    ASSERT_EQ(call(0x2181, word(&count), 0), 0);
    EXPECT_EQ(count, 5);
    long list[4] = {-1, -1, -1, -1};
    // Room for 3 of the 5 values: the count stays 3, and the fourth element must keep its -1.
    count = 3;
    ASSERT_EQ(call(0x2181, word(&count), word(list)), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(list[0], 10);
    EXPECT_EQ(list[2], 30);
    EXPECT_EQ(list[3], -1);
    // Room 0 with a list is not a count query: the call succeeds, writes nothing and gives 0. Only
    // a null list gives the full count of 5.
    count = 0;
    ASSERT_EQ(call(0x2181, word(&count), word(list)), 0);
    EXPECT_EQ(count, 0);
    count = -1;
    EXPECT_EQ(call(0x2181, word(&count), word(list)), -1);
    EXPECT_EQ(call(0x2181, 0, word(list)), -1);

    struct RangeCase {
        long minimum, maximum, step;
        long result, count, first, last;
    };
    // The number of values is (maximum - minimum) / step + 1: 100 to 200 by 10 gives 11, and -2 to
    // 2 by 1 gives 5. Without a step only the ends are listed, once if they are equal. A refused
    // range has zeros in its last three columns, which are not compared.
    const RangeCase ranges[] = {
        {100, 200, 10, 0, 11, 100, 200},                               // spelled out by its step
        {-2, 2, 1, 0, 5, -2, 2},         {7, 7, 0, 0, 1, 7, 7},        // no step: the minimum and maximum
        {0, 9, 0, 0, 2, 0, 9},           {0, 100000, 1, -1, 0, 0, 0},  // more values than a description holds
        {5, 1, 1, -1, 0, 0, 0},                                        // upside down
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.maximum);
        const long bounds[] = {r.minimum, r.maximum};
        // The same property is described anew on each pass, so the module must work from the
        // current description and not from one it kept.
        defineInt(0x5015, kInt16, kRange, bounds, 2, r.step, 0);
        long values[16] = {};
        // Sixteen places are more than the longest accepted range needs, so the count that comes
        // back is that of the range and not of the room.
        long n = 16;
        ASSERT_EQ(call(0x2181, word(&n), word(values)), r.result);
        if (r.result != 0)
            continue;
        EXPECT_EQ(n, r.count);
        EXPECT_EQ(values[0], r.first);
        EXPECT_EQ(values[n - 1], r.last);
        n = 0;
        ASSERT_EQ(call(0x2181, word(&n), 0), 0);
        EXPECT_EQ(n, r.count);
    }

    // A description without a range or a list is no error: the call succeeds and the count, set to
    // 9 beforehand, becomes 0.
    defineInt(0x5015, kUInt16, 0, nullptr, 0, 0, 0);
    count = 9;
    ASSERT_EQ(call(0x2181, word(&count), 0), 0);
    EXPECT_EQ(count, 0);
    defineText(0x5015, "x", 1);
    EXPECT_EQ(call(0x2181, word(&count), 0), -1);
}

TEST_F(EntryPointsTest, TextsStayWithinTheirBuffers)
{
    // The SDK fills the whole 256 bytes of a text without a terminator: the caller still gets one.
    const std::string full(256, 'x');
    // The length is passed along because the 256 characters carry no terminator within it.
    defineText(0xD100, full.data(), 256);
    // A text buffer is 256 bytes and the 257th is a guard. Of the 256 characters 255 survive, and
    // the last byte of the buffer takes the terminator.
    std::vector<char> buffer(257, '#');
    ASSERT_EQ(call(0x4044, word(buffer.data())), 0);
    EXPECT_EQ(std::string(buffer.data()), std::string(255, 'x'));
    EXPECT_EQ(buffer[256], '#');
    EXPECT_EQ(call(0x4044, 0), -1);

    // A PTP text carries 254 characters besides its terminator: a longer one is refused, not cut on the way.
    const std::string longest(254, 'c');
    ASSERT_EQ(call(0x4043, word(longest.c_str())), 0);
    EXPECT_EQ(std::string(text(0xD100)), longest);
    EXPECT_EQ(lastCall().dataType, kText);
    // The number of SDK calls is kept to show that the texts of 255 and 256 characters, and the
    // null one, are turned down in the module before anything is sent.
    const long before = calls();
    for (const std::string& tooLong : {std::string(255, 'c'), std::string(256, 'c')})
        EXPECT_EQ(call(0x4043, word(tooLong.c_str())), -1) << tooLong.size();
    EXPECT_EQ(call(0x4043, 0), -1);
    EXPECT_EQ(calls(), before);
}

TEST_F(EntryPointsTest, ServesOnlyCamerasTheSdkGaveIt)
{
    const long zooms[] = {1, 2};
    defineInt(0xD01B, kUInt16, kEnumeration, zooms, 2, 0, 1);
    char* otherSlot = nullptr;
    long zoom = 0;
    EXPECT_EQ(call(0x3328, word(&zoom), 0, &otherSlot), -1);
    EXPECT_EQ(m_entry.init(nullptr, nullptr), -1);
    // Neither the unknown camera nor the null one may reach the SDK, not even to ask for a
    // description.
    EXPECT_EQ(calls(), 0);

    // Registering a second camera makes the very call that failed above succeed, and taking it
    // back makes it fail again, while the fixture's camera stays registered.
    ASSERT_EQ(m_entry.init(&otherSlot, nullptr), 0);
    EXPECT_EQ(call(0x3328, word(&zoom), 0, &otherSlot), 0);
    EXPECT_EQ(m_entry.exit(&otherSlot, nullptr), 0);
    EXPECT_EQ(call(0x3328, word(&zoom), 0, &otherSlot), -1);

    // After the last close the SDK bundle is given back; a camera opened again is served again.
    EXPECT_EQ(m_entry.exit(camera, nullptr), 0);
    EXPECT_EQ(call(0x3328, word(&zoom)), -1);
    // The camera is registered again also for the sake of TearDown, which takes it back once more.
    ASSERT_EQ(m_entry.init(camera, nullptr), 0);
    EXPECT_EQ(call(0x3328, word(&zoom)), 0);
}

TEST_F(EntryPointsTest, PassesChangesThroughAndGivesTheListBack)
{
    PropData change{0x500D, -7, 0};
    // A pointer that is not null but never read: it shows that the call stores its own result,
    // here a list and further down a null.
    PropData* out = reinterpret_cast<PropData*>(0x1);
    ASSERT_EQ(m_entry.propChanged(camera, &change, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out[0].wPropCode, 0x500D);
    EXPECT_EQ(out[0].lValue, -7);
    // The list has no separate length; an entry with code 0 ends it.
    EXPECT_EQ(out[1].wPropCode, 0);
    // A call with neither camera nor change gives back the list that out still holds from the call
    // above, and clears the pointer.
    ASSERT_EQ(m_entry.propChanged(nullptr, nullptr, &out), 0);
    EXPECT_EQ(out, nullptr);

    // Code 0 marks the end of a list, so a change with that code cannot be passed on as an entry,
    // and the caller gets a null instead.
    PropData zero{0, 5, 0};
    out = reinterpret_cast<PropData*>(0x1);
    ASSERT_EQ(m_entry.propChanged(camera, &zero, &out), 0);
    EXPECT_EQ(out, nullptr);  // recorded by the SDK itself
    EXPECT_EQ(m_entry.propChanged(camera, &change, nullptr), 0);
    // Here out is already null from the call with code 0, and giving back nothing must succeed as
    // well.
    EXPECT_EQ(m_entry.propChanged(nullptr, nullptr, &out), 0);
}

TEST_F(EntryPointsTest, ReportsTheChangesItReadsWithinTheRecord)
{
    // The middle code belongs to no function of the module, so it is left out and the third change
    // moves up to the second place of the record.
    std::vector<PropData> changes = {{0xD01B, 4, 0}, {0x1234, 9, 0}, {0xD026, -1, 0}};
    auto record = std::make_unique<ChangedPropertyRecord>();
    std::memset(record.get(), 0, sizeof *record);
    ASSERT_EQ(m_entry.changedProperty(camera, &changes, record.get()), 0);
    ASSERT_EQ(int{record->wCount}, 2);
    EXPECT_EQ(long{record->Property[0].llApiCode}, 0x3328);
    EXPECT_EQ(long{record->Property[0].llValue[0]}, 4);
    EXPECT_EQ(long{record->Property[1].llApiCode}, 0x2262);
    EXPECT_EQ(long{record->Property[1].llValue[0]}, -1);
    // A change has one value: the -1 fills the first place only and does not spill into the next.
    EXPECT_EQ(long{record->Property[1].llValue[1]}, 0);

    // More changes than the record has room for: 250 go in, 200 are reported and the rest are
    // dropped without an error.
    std::vector<PropData> many(250, PropData{0xD01B, 1, 0});
    std::memset(record.get(), 0, sizeof *record);
    ASSERT_EQ(m_entry.changedProperty(camera, &many, record.get()), 0);
    EXPECT_EQ(int{record->wCount}, 200);
    EXPECT_EQ(m_entry.changedProperty(camera, &many, nullptr), -1);
    std::memset(record.get(), 0, sizeof *record);
    // A missing list counts as no changes and succeeds with a count of 0, unlike a missing record,
    // which fails.
    EXPECT_EQ(m_entry.changedProperty(camera, nullptr, record.get()), 0);
    EXPECT_EQ(int{record->wCount}, 0);
}

}  // namespace
