// Every session function of both modules against the simulated camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <thread>

#include "CameraRig.h"
#include "camsim/VendorCodes.h"
#include "ptp/Codes.h"

using namespace ktltest;
namespace prop = camsim::prop;

namespace {
// Calls the session exports and compares their results with the simulator's own state, reached
// through rig.sim(), so that each side checks the other. The Session fixture gives every test its
// own camera and open session, and changes made by one test do not reach the next. Sizes and
// counts mostly go in as the room available and come back as the amount delivered, so tests set
// them again before reusing them. Buffers are filled with known values beforehand to reveal writes
// outside the room given. The large-object test builds its own rigs, since it needs a bigger
// object.
constexpr unsigned kTimeout = 5000;
constexpr std::uint8_t kGuard = 0xA5;

// Checks from the given index to the end of the buffer. The index must not exceed the size; when
// it equals the size, the range is empty and the result is true.
bool guardIntact(const std::vector<std::uint8_t>& buffer, std::size_t from)
{
    return std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(from), buffer.end(),
                       [](std::uint8_t b) { return b == kGuard; });
}
}  // namespace

// Members are initialised in the order declared, so rig must stay first: m and s are both taken
// from it. s is a copy of the session pointer and would not follow a later change to rig.session.
class Session : public ::testing::TestWithParam<LinkKind> {
protected:
    SessionRig rig{GetParam()};
    const KtlModule& m = rig.m;
    const void* s = rig.session;

    // Whatever the width of the property, the value arrives in a 32-bit cell: an Int8 of -5 reads
    // as -5, and a UInt32 of 0xFFFFFFF0 reads as -16. The size argument is 0 because only text
    // needs one here.
    std::int32_t getInt(std::uint16_t code, KTL_PTP_DATA_TYPE type)
    {
        std::int32_t cell = 0;
        GET_DEVICE_PROP_DATA d;
        d.pInt = &cell;
        EXPECT_EQ(m.GetDevicePropValue(s, code, type, d, 0, kTimeout), 0) << std::hex << code;
        return cell;
    }
    // The whole union is zeroed before the 32-bit member is set, so no undefined bytes go along
    // with the value. The result is returned unchecked, leaving the caller to choose between
    // ASSERT and EXPECT.
    int setInt(std::uint16_t code, KTL_PTP_DATA_TYPE type, std::int32_t value)
    {
        SET_DEVICE_PROP_DATA d;
        d.raw = 0;
        d.lValue = value;
        return m.SetDevicePropValue(s, code, type, d, kTimeout);
    }
};

TEST_P(Session, DeviceInformationAndSessionState)
{
    _KTL_PTP_DEVICE_INFO info;
    ASSERT_EQ(m.PtpGetDeviceInfo(s, &info, kTimeout), 0);
    EXPECT_STREQ(info.szManufacturer, "KORVALUX");
    EXPECT_STREQ(info.szModel, "Q-M3");
    EXPECT_STREQ(info.szSerialNumber, "SN000001");
    auto* ops = info.wOperationsSupported;
    ASSERT_GT(val(info.dwOperationsSupportedCount), 0u);
    // Only the entries covered by the reported count are searched; reaching the end pointer means
    // the operation is not listed.
    EXPECT_NE(std::find(ops, ops + info.dwOperationsSupportedCount, ptp::op::InitiateCapture),
              ops + info.dwOperationsSupportedCount);
    EXPECT_GT(val(info.dwDevicePropertiesSupportedCount), 0u);
    EXPECT_TRUE(rig.sim().sessionOpen());

    // The rig has already opened the session, so the camera refuses a second opening and its
    // response code becomes the last error. The close and reopen that follow leave the session
    // open again for the rig.
    EXPECT_NE(m.OpenSession(s, kTimeout), 0);
    EXPECT_EQ(m.GetLastError(s), ptp::rc::SessionAlreadyOpen);
    EXPECT_EQ(m.CloseSession(s, kTimeout), 0);
    EXPECT_FALSE(rig.sim().sessionOpen());
    EXPECT_EQ(m.OpenSession(s, kTimeout), 0);
    EXPECT_TRUE(rig.sim().sessionOpen());
}

TEST_P(Session, StoragesAndObjectLists)
{
    unsigned ids[4] = {};
    // Room for four goes in and the number of storages, one, comes back.
    unsigned count = 4;
    ASSERT_EQ(m.GetStorageIDs(s, ids, &count, kTimeout), 0);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(ids[0], camsim::kStorageId);
    _KTL_PTP_STORAGE_INFO storage;
    EXPECT_EQ(m.GetStorageInfo(s, ids[0], &storage, kTimeout), 0);

    auto shot = rig.sim().shoot();
    auto more = rig.sim().shoot();
    // One shot may create several objects, so the expected total is the joined list's size and not
    // 2. The joined order also matters, as the module's list is compared element by element.
    shot.insert(shot.end(), more.begin(), more.end());
    unsigned n = 0;
    ASSERT_EQ(m.GetNumObjects(s, 0xFFFFFFFF, 0, &n, kTimeout), 0);
    EXPECT_EQ(n, shot.size());

    // One slot more than announced to the module, holding a marker that must survive.
    std::vector<unsigned> handles(shot.size() + 1, 0xEEEEEEEE);
    count = static_cast<unsigned>(shot.size());
    ASSERT_EQ(m.GetObjectHandles(s, 0xFFFFFFFF, 0, handles.data(), &count, kTimeout), 0);
    EXPECT_EQ(count, shot.size());
    EXPECT_TRUE(std::equal(shot.begin(), shot.end(), handles.begin()));
    EXPECT_EQ(handles.back(), 0xEEEEEEEE);

    // A short list is a success here: the call returns 0 and fills the one slot offered, unlike
    // GetObject, which reports a buffer that is too small.
    count = 1;
    ASSERT_EQ(m.GetObjectHandles(s, 0xFFFFFFFF, 0, handles.data(), &count, kTimeout), 0);
    EXPECT_EQ(count, 1u) << "at most the room given";
}

TEST_P(Session, ObjectInformationDataAndDeletion)
{
    auto shot = rig.sim().shoot();
    ASSERT_FALSE(shot.empty());
    unsigned handle = shot[0];
    // The reference copies are taken before the object is deleted further down.
    auto data = rig.sim().objectData(handle);
    auto thumb = rig.sim().thumbData(handle);
    ASSERT_TRUE(data && thumb);

    _KTL_PTP_OBJECT_INFO info;
    ASSERT_EQ(m.GetObjectInfo(s, handle, &info, kTimeout), 0);
    EXPECT_EQ(val(info.dwObjectCompressedSize), data->size());
    EXPECT_EQ(val(info.dwThumbCompressedSize), thumb->size());
    EXPECT_EQ(info.szFilename, rig.sim().objectName(handle).value_or("?"));

    // An exact fit must be enough for the object. The thumbnail below gets 100 bytes to spare
    // instead, and the size must come back as the real length.
    std::vector<std::uint8_t> buffer(data->size());
    unsigned size = static_cast<unsigned>(buffer.size());
    ASSERT_EQ(m.GetObject(s, handle, buffer.data(), &size, 60000), 0);
    EXPECT_EQ(size, data->size());
    EXPECT_EQ(buffer, *data);

    std::vector<std::uint8_t> thumbBuffer(thumb->size() + 100);
    size = static_cast<unsigned>(thumbBuffer.size());
    ASSERT_EQ(m.GetThumb(s, handle, thumbBuffer.data(), &size, 60000), 0);
    ASSERT_EQ(size, thumb->size());
    EXPECT_TRUE(std::equal(thumb->begin(), thumb->end(), thumbBuffer.begin()));

    ASSERT_EQ(m.DeleteObject(s, handle, kTimeout), 0);
    // The deletion is checked twice: the handle is gone from the simulator's list, and the module
    // passes on the camera's refusal of it.
    auto left = rig.sim().objectHandles();
    EXPECT_EQ(std::find(left.begin(), left.end(), handle), left.end());
    EXPECT_NE(m.GetObjectInfo(s, handle, &info, kTimeout), 0);
    EXPECT_EQ(m.GetLastError(s), ptp::rc::InvalidObjectHandle);
}

TEST_P(Session, ReadIntoASmallerBufferNeverWritesPastIt)
{
    auto shot = rig.sim().shoot();
    auto data = rig.sim().objectData(shot.at(0));
    ASSERT_TRUE(data && data->size() > 1000);
    const std::size_t room = data->size() / 3;
    // Only a third of the object fits, followed by 256 guard bytes. For an object of 3000 bytes,
    // room is 1000 and the buffer 1256.
    std::vector<std::uint8_t> buffer(room + 256, kGuard);
    // States the room and not the buffer's full length, which puts the guard bytes out of bounds
    // for the module.
    unsigned size = static_cast<unsigned>(room);
    // The call fails, yet the part that fits is delivered and size tells how much of the buffer is
    // valid.
    EXPECT_NE(m.GetObject(s, shot[0], buffer.data(), &size, 60000), 0);
    EXPECT_EQ(m.GetLastError(s), KTL_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, room);
    EXPECT_TRUE(std::equal(data->begin(), data->begin() + static_cast<std::ptrdiff_t>(room), buffer.begin()));
    EXPECT_TRUE(guardIntact(buffer, room));

    // The rest of the data phase was read and dropped: the link is still in step.
    std::vector<std::uint8_t> whole(data->size());
    size = static_cast<unsigned>(whole.size());
    ASSERT_EQ(m.GetObject(s, shot[0], whole.data(), &size, 60000), 0);
    EXPECT_EQ(whole, *data);
}

TEST_P(Session, PropertyDescriptionsOfEveryForm)
{
    // The form decides how values is read: 0 has none, 1 is a range and 2 is an enumeration.
    struct Case {
        std::uint16_t code;
        std::uint32_t type, form;
        std::int32_t current;
        std::vector<std::int32_t> values;  // range: min, max, step; enumeration: the values
    };
    // Values are held as signed 32-bit numbers. A UInt8 of 200 stays 200, while a UInt32 of
    // 0xFFFFFFF0 keeps its bits and becomes -16, so the expected values are cast in the same way.
    const Case cases[] = {
        {prop::TestInt16, ptp::dt::Int16, 0, -12345, {}},
        {prop::TestInt8, ptp::dt::Int8, 1, -5, {-100, 100, 5}},
        {prop::TestInt32, ptp::dt::Int32, 1, -100000, {-2000000, 2000000, 100}},
        {prop::TestUInt8, ptp::dt::UInt8, 2, 200, {0, 100, 200, 255}},
        {prop::TestUInt32,
         ptp::dt::UInt32,
         2,
         static_cast<std::int32_t>(0xFFFFFFF0u),
         {0, 1, static_cast<std::int32_t>(0xFFFFFFF0u)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Ten slots exceed the longest list, which has four, so there is always a marker after the
        // last value to check.
        std::vector<std::int32_t> values(10, 0x5A5A5A5A);
        _KTL_PTP_DEVICE_PROP_DESC_INT d{};
        d.DevicePropertyCode = c.code;
        // Preset to undefined so that the type checked below must have been filled in by the
        // module.
        d.DataType = KTL_PTP_DATA_TYPE_UNDEF;
        d.GetSet = KTL_PTP_PROP_READ_WRITE;
        d.NumberOfValues = static_cast<std::uint32_t>(values.size());
        d.pValues = values.data();
        ASSERT_EQ(m.GetDevicePropDescInt(s, c.code, &d, kTimeout), 0);
        EXPECT_EQ(val(d.DataType), c.type);
        EXPECT_EQ(val(d.FormFlag), c.form);
        EXPECT_EQ(val(d.CurrentValue), c.current);
        if (c.form == 1) {
            // A range comes back in the record's own three fields, not through pValues.
            EXPECT_EQ((std::vector<std::int32_t>{d.MinimumValue, d.MaximumValue, d.StepSize}), c.values);
        } else if (c.form == 2) {
            ASSERT_EQ(val(d.NumberOfValues), c.values.size());
            EXPECT_TRUE(std::equal(c.values.begin(), c.values.end(), values.begin()));
            // With the four values of TestUInt8 this is slot 4, which must still hold its marker.
            EXPECT_EQ(values[c.values.size()], 0x5A5A5A5A);
        } else {
            EXPECT_EQ(val(d.NumberOfValues), 0u);
        }
    }

    // More values than room: only the room is written; the count tells how many the camera has.
    std::vector<std::int32_t> two(3, 0x5A5A5A5A);
    _KTL_PTP_DEVICE_PROP_DESC_INT d{};
    d.NumberOfValues = 2;
    d.pValues = two.data();
    // The camera has 0, 100, 200 and 255, but only two slots are offered. The call succeeds with 0
    // and 100 written and a count of 4, so a caller must not read as many entries as the count
    // says without comparing it with the room.
    ASSERT_EQ(m.GetDevicePropDescInt(s, prop::TestUInt8, &d, kTimeout), 0);
    EXPECT_EQ(val(d.NumberOfValues), 4u);
    EXPECT_EQ(two[0], 0);
    EXPECT_EQ(two[1], 100);
    EXPECT_EQ(two[2], 0x5A5A5A5A);

    EXPECT_NE(m.GetDevicePropDescInt(s, 0xDFFE, &d, kTimeout), 0);
    EXPECT_EQ(m.GetLastError(s), ptp::rc::DevicePropNotSupported);
}

TEST_P(Session, StringPropertyDescriptions)
{
    // Text values are stored in slots of KTL_TEXT_ENTRY_SIZE bytes each. The fill is non-zero, so
    // a missing terminator cannot go unnoticed.
    std::vector<char> entries(8 * KTL_TEXT_ENTRY_SIZE, 'x');
    _KTL_PTP_DEVICE_PROP_DESC_STR d{};
    d.DataType = KTL_PTP_DATA_TYPE_STR;
    d.NumberOfValues = 8;
    d.pValues = entries.data();
    ASSERT_EQ(m.GetDevicePropDescStr(s, prop::TestStringRange, &d, kTimeout), 0);
    EXPECT_EQ(val(d.DataType), KTL_PTP_DATA_TYPE_STR);
    EXPECT_EQ(val(d.FormFlag), KTL_PTP_PROP_FORM_RANGE);
    EXPECT_STREQ(d.CurrentValue, "M");
    EXPECT_STREQ(d.MinimumValue, "A");
    EXPECT_STREQ(d.MaximumValue, "Z");

    // The previous call may have replaced the room with its own count, so it is stated again.
    d.NumberOfValues = 8;
    ASSERT_EQ(m.GetDevicePropDescStr(s, prop::MovieShutter, &d, kTimeout), 0);
    EXPECT_EQ(val(d.FormFlag), KTL_PTP_PROP_FORM_ENUM);
    ASSERT_GT(val(d.NumberOfValues), 0u);
    // The count may exceed the eight slots offered, and only the smaller of the two was written.
    std::size_t written = std::min<std::size_t>(val(d.NumberOfValues), 8);
    // The search stays within one slot, so the terminator of a later entry cannot stand in for a
    // missing one.
    for (std::size_t i = 0; i < written; ++i)
        EXPECT_NE(std::memchr(&entries[i * KTL_TEXT_ENTRY_SIZE], 0, KTL_TEXT_ENTRY_SIZE), nullptr) << i;
    // With all eight slots used there is no untouched one, and the index would lie past the end.
    if (written < 8) {
        EXPECT_EQ(entries[written * KTL_TEXT_ENTRY_SIZE], 'x');
    }
}

TEST_P(Session, IntegerValuesOfEveryTypeKeepTheirSign)
{
    struct Case {
        std::uint16_t code;
        KTL_PTP_DATA_TYPE type;
        std::int32_t initial, next;
    };
    // The initial values are those of a fresh camera, so each row reads before it writes. The new
    // values then include negative numbers and the UInt8 maximum of 255.
    const Case cases[] = {
        {prop::TestInt8, KTL_PTP_DATA_TYPE_INT8, -5, -100},
        {prop::TestUInt8, KTL_PTP_DATA_TYPE_UINT8, 200, 255},
        {prop::TestInt16, KTL_PTP_DATA_TYPE_INT16, -12345, -2},
        {prop::TestUInt16Range, KTL_PTP_DATA_TYPE_UINT16, 50, 100},
        {prop::TestInt32, KTL_PTP_DATA_TYPE_INT32, -100000, -2000000},
        {prop::TestUInt32, KTL_PTP_DATA_TYPE_UINT32, static_cast<std::int32_t>(0xFFFFFFF0u), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(getInt(c.code, c.type), c.initial);
        ASSERT_EQ(setInt(c.code, c.type, c.next), 0);
        EXPECT_EQ(getInt(c.code, c.type), c.next);
        // The signed types in this table have odd codes and the unsigned ones even codes.
        bool isSigned = c.type % 2 == 1;
        // The simulator's value is compared as 64 bits, so an unsigned one has to be widened
        // without its sign: the bits of -16 would count as 4294967280.
        EXPECT_EQ(rig.sim().property(c.code),
                  isSigned ? std::int64_t{c.next} : std::int64_t{static_cast<std::uint32_t>(c.next)});
    }
    std::int32_t cell = 0;
    GET_DEVICE_PROP_DATA d;
    d.pInt = &cell;
    // The error is the module's own code and not a response from the camera.
    EXPECT_NE(m.GetDevicePropValue(s, prop::TestInt64, static_cast<KTL_PTP_DATA_TYPE>(7), d, 8, kTimeout), 0);
    EXPECT_EQ(m.GetLastError(s), KTL_ERR_NOT_SUPPORTED);
}

TEST_P(Session, StringValues)
{
    SET_DEVICE_PROP_DATA in;
    in.raw = 0;
    in.pString = "Studio A";
    ASSERT_EQ(m.SetDevicePropValue(s, prop::DeviceName, KTL_PTP_DATA_TYPE_STR, in, kTimeout), 0);
    std::vector<char> text(64, 'x');
    GET_DEVICE_PROP_DATA out;
    out.pString = text.data();
    ASSERT_EQ(m.GetDevicePropValue(s, prop::DeviceName, KTL_PTP_DATA_TYPE_STR, out, 64, kTimeout), 0);
    EXPECT_STREQ(text.data(), "Studio A");

    // Filled again so that text from the first read cannot satisfy the checks. A size of 4 leaves
    // three characters and the terminator; the call still returns 0, and the byte at index 4 stays
    // untouched.
    std::fill(text.begin(), text.end(), 'x');
    ASSERT_EQ(m.GetDevicePropValue(s, prop::DeviceName, KTL_PTP_DATA_TYPE_STR, out, 4, kTimeout), 0);
    EXPECT_STREQ(text.data(), "Stu") << "cut to the size given and terminated";
    EXPECT_EQ(text[4], 'x');
}

TEST_P(Session, GenericTransactionWithDataBothWays)
{
    // The counter wraps after 255, so the bytes repeat in runs of 256. The length of 70000 does
    // not fit in 16 bits, which would expose a length cut to that width.
    std::vector<std::uint8_t> payload(70000);
    std::iota(payload.begin(), payload.end(), 0);
    unsigned params[3] = {1, 2, 3};
    int size = static_cast<int>(payload.size());
    unsigned code = 0;
    unsigned reply[5] = {};
    // Room for five reply parameters goes in and the number received, three, comes back; the last
    // of them equals the third parameter sent.
    int replyCount = 5;
    ASSERT_EQ(m.VendorExtensionOperation(s, camsim::vop::EchoStore, KTL_PTP_DATA_DIR_OUT, params, 3, payload.data(),
                                         &size, &code, reply, &replyCount, kTimeout),
              0);
    EXPECT_EQ(code, ptp::rc::OK);
    ASSERT_EQ(replyCount, 3);
    EXPECT_EQ(reply[2], 3u);

    std::vector<std::uint8_t> back(payload.size() + 64, kGuard);
    // Offers 10 bytes more than the payload needs; the size must shrink to the 70000 actually
    // received.
    size = static_cast<int>(payload.size() + 10);
    // The earlier call lowered this to 3, so the full room is stated again.
    replyCount = 5;
    ASSERT_EQ(m.VendorExtensionOperation(s, camsim::vop::EchoFetch, KTL_PTP_DATA_DIR_IN, nullptr, 0, back.data(), &size,
                                         &code, reply, &replyCount, kTimeout),
              0);
    ASSERT_EQ(size, static_cast<int>(payload.size()));
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), back.begin()));

    // The payload has overwritten the guard bytes; without a new fill the check from index 100
    // would fail.
    std::fill(back.begin(), back.end(), kGuard);
    size = 100;
    EXPECT_NE(m.VendorExtensionOperation(s, camsim::vop::EchoFetch, KTL_PTP_DATA_DIR_IN, nullptr, 0, back.data(), &size,
                                         &code, reply, &replyCount, kTimeout),
              0);
    EXPECT_EQ(m.GetLastError(s), KTL_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, 100);
    EXPECT_TRUE(guardIntact(back, 100));

    // A standard operation through the generic path: the settings blob's object information (handle 0).
    std::vector<std::uint8_t> objectInfo(1076, 0);
    size = static_cast<int>(objectInfo.size());
    unsigned zero = 0;
    ASSERT_EQ(m.VendorExtensionOperation(s, ptp::op::GetObjectInfo, KTL_PTP_DATA_DIR_IN, &zero, 1, objectInfo.data(),
                                         &size, &code, reply, &replyCount, kTimeout),
              0);
    EXPECT_GT(size, 52);
}

TEST_P(Session, CaptureResetAndUnsupportedOperations)
{
    // Taken before the capture, since success is judged by the number of objects growing.
    auto before = rig.sim().objectHandles().size();
    ASSERT_EQ(setInt(prop::ReleaseMode, KTL_PTP_DATA_TYPE_UINT16, 0x300), 0);
    ASSERT_EQ(m.InitiateCapture(s, 0, 0, kTimeout), 0);
    // A successful return does not promise that the picture is already stored, so the test looks
    // for it for up to 100 pauses of 20 ms, about 2 seconds.
    for (int i = 0; i < 100 && rig.sim().objectHandles().size() == before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GT(rig.sim().objectHandles().size(), before);

    // Moves the value away from its default first; otherwise the -12345 after the reset would
    // prove nothing.
    ASSERT_EQ(setInt(prop::TestInt16, KTL_PTP_DATA_TYPE_INT16, 7), 0);
    EXPECT_EQ(m.ResetDevicePropValue(s, prop::TestInt16), 0);
    EXPECT_EQ(getInt(prop::TestInt16, KTL_PTP_DATA_TYPE_INT16), -12345);

    // The camera does not support open capture, and its response code must reach the caller
    // unchanged.
    EXPECT_NE(m.InitiateOpenCapture(s, 0, 0, kTimeout), 0);
    EXPECT_EQ(m.GetLastError(s), ptp::rc::OperationNotSupported);
    EXPECT_NE(m.TerminateOpenCapture(s, kTimeout), 0);
    EXPECT_EQ(m.GetLastError(s), ptp::rc::OperationNotSupported);
}

TEST_P(Session, DeviceBusyIsRetriedOnlyWhenAsked)
{
    // No retry has been set up yet, so a single busy answer must come straight back as an error.
    rig.sim().failNext(ptp::op::GetDevicePropValue, ptp::rc::DeviceBusy, 1);
    std::int32_t cell = 0;
    GET_DEVICE_PROP_DATA d;
    d.pInt = &cell;
    EXPECT_NE(m.GetDevicePropValue(s, prop::TestInt16, KTL_PTP_DATA_TYPE_INT16, d, 0, kTimeout), 0);
    EXPECT_EQ(m.GetLastError(s), ptp::rc::DeviceBusy);

    ASSERT_EQ(m.SetDeviceBusyRetryInfo(s, 10, 2000), 0);
    // Three busy answers in a row must be absorbed within the one call that follows, and the value
    // must still arrive in cell.
    rig.sim().failNext(ptp::op::GetDevicePropValue, ptp::rc::DeviceBusy, 3);
    EXPECT_EQ(m.GetDevicePropValue(s, prop::TestInt16, KTL_PTP_DATA_TYPE_INT16, d, 0, kTimeout), 0);
    EXPECT_EQ(cell, -12345);
}

INSTANTIATE_TEST_SUITE_P(Links, Session, ::testing::Values(LinkKind::Usb, LinkKind::LibUsb, LinkKind::Ip),
                         [](const auto& info) { return kindName(info.param); });

TEST(LargeObject, StreamsWholeOverEveryLink)
{
    for (LinkKind kind : {LinkKind::Usb, LinkKind::LibUsb, LinkKind::Ip}) {
        SCOPED_TRACE(kindName(kind));
        // A new rig for each link, with objects of at least 5 MiB (5242880 bytes). The buffer is
        // sized from the simulator's copy, as the object may be larger than asked for.
        SessionRig rig(kind, 5u << 20);
        auto shot = rig.sim().shoot();
        auto data = rig.sim().objectData(shot.at(0));
        ASSERT_TRUE(data);
        ASSERT_GE(data->size(), 5u << 20);
        std::vector<std::uint8_t> buffer(data->size());
        unsigned size = static_cast<unsigned>(buffer.size());
        ASSERT_EQ(rig.m.GetObject(rig.session, shot[0], buffer.data(), &size, 60000), 0);
        EXPECT_EQ(size, data->size());
        EXPECT_TRUE(buffer == *data);
    }
}
