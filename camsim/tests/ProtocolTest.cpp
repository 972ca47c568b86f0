// The simulator through its two links, driven by a plain standard initiator.
#include <sys/stat.h>

#include "LinkFixture.h"
#include "camsim/ImageFactory.h"
#include "camsim/LiveViewScene.h"
#include "camsim/UsbIds.h"
#include "testsupport/ScopedEnv.h"

namespace camsim {
namespace {

// Each link test sends operations through an initiator and checks the response code, parameters
// and data, often against what the Simulator object reports directly. The parameterized tests run
// once over PTP/IP and once over USB, so both links must give the same answers. connect() gives a
// connection without a session, session() one that is ready for operations needing it. State is
// changed from the side through sim->command or the matching methods, and lines such as
// "session-open" show what the simulator noticed. The plain tests at the end build their own
// Simulator to check the USB identity and the addresses the PTP/IP listener refuses.
TEST_P(SimulatorLink, OpensSessionListsObjectsAndDownloadsThemByteExact)
{
    sim->shoot(ImageKind::RawJpeg);
    sim->shoot(ImageKind::Heif);
    auto i = connect();
    ASSERT_TRUE(i);

    auto di = i->transact(op::GetDeviceInfo);  // allowed before a session, as enumeration does
    ASSERT_EQ(di.code, rc::OK);
    auto info = ptp::DeviceInfo::decode(di.data);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->manufacturer, "KORVALUX");
    EXPECT_EQ(info->model, "Q-T1");
    EXPECT_EQ(info->serialNumber, "SN-42");
    EXPECT_EQ(info->deviceVersion, "3.11");
    // A body this simulator does not know offers live-view frames through the data export.
    for (std::uint16_t code : {op::InitiateCapture, op::GetPartialObject, vop::EchoStore, vop::LiveViewFrame})
        EXPECT_NE(std::count(info->operationsSupported.begin(), info->operationsSupported.end(), code), 0) << code;
    for (std::uint16_t code : {prop::ChangedList, prop::Status, prop::CameraMode, prop::ErrorDetail})
        EXPECT_NE(std::count(info->devicePropertiesSupported.begin(), info->devicePropertiesSupported.end(), code), 0);

    ASSERT_EQ(i->openSession(), rc::OK);
    EXPECT_TRUE(sawLine("session-open"));
    EXPECT_EQ(u32s(i->transact(op::GetStorageIDs).data), std::vector<std::uint32_t>{kStorageId});
    auto si = ptp::StorageInfo::decode(i->transact(op::GetStorageInfo, {kStorageId}).data);
    ASSERT_TRUE(si);
    EXPECT_EQ(i->transact(op::GetStorageInfo, {0x20001}).code, rc::InvalidStorageID);

    auto handles = u32s(i->transact(op::GetObjectHandles, {0xFFFFFFFF, 0, 0}).data);
    EXPECT_EQ(handles, sim->objectHandles());
    // Two shots give three objects: the RawJpeg shot stores a raw and a JPEG file, the Heif shot
    // one more.
    ASSERT_EQ(handles.size(), 3u);
    // The settings object can be fetched by its handle but is left out of the listing, so a host
    // that copies every listed object does not meet it.
    EXPECT_EQ(std::count(handles.begin(), handles.end(), kSettingsHandle), 0);
    EXPECT_EQ(i->transact(op::GetNumObjects, {0xFFFFFFFF, 0, 0}).params, std::vector<std::uint32_t>{3});
    // The second parameter filters by format, and of the three files only KRVL0001.JPG matches.
    EXPECT_EQ(u32s(i->transact(op::GetObjectHandles, {kStorageId, ptp::fmt::ExifJpeg, 0}).data).size(), 1u);
    // The third parameter asks for the children of an object. A picture has none, so the answer is
    // an empty list.
    EXPECT_TRUE(u32s(i->transact(op::GetObjectHandles, {0xFFFFFFFF, 0, handles[0]}).data).empty());

    // The names are in handle order. Both files of the raw and JPEG pair share number 0001, and
    // the next shot moves on to 0002.
    const char* names[] = {"KRVL0001.RQX", "KRVL0001.JPG", "KRVL0002.HEIC"};
    for (std::size_t k = 0; k < handles.size(); ++k) {
        const std::uint32_t h = handles[k];
        auto oi = ptp::ObjectInfo::decode(i->transact(op::GetObjectInfo, {h}).data);
        ASSERT_TRUE(oi);
        EXPECT_EQ(oi->filename, names[k]);
        // The upper byte of associationType carries the origin byte. It is 6 here, and the
        // "origin-byte" command changes it for later pictures.
        EXPECT_EQ(oi->associationType >> 8, 0x06);
        const Bytes expected = *sim->objectData(h);
        EXPECT_EQ(oi->objectCompressedSize, expected.size());
        EXPECT_EQ(i->transact(op::GetObject, {h}).data, expected);
        auto thumb = i->transact(op::GetThumb, {h});
        EXPECT_EQ(thumb.data, *sim->thumbData(h));
        EXPECT_EQ(oi->thumbCompressedSize, thumb.data.size());
        // The parameters are handle, offset and longest length. The response parameter gives the
        // number of bytes really sent, here the 1000 from offset 100 up to but not including 1100.
        auto part = i->transact(op::GetPartialObject, {h, 100, 1000});
        EXPECT_EQ(part.params, std::vector<std::uint32_t>{1000});
        EXPECT_EQ(part.data, Bytes(expected.begin() + 100, expected.begin() + 1100));
        // A request that runs past the end is cut short, not refused: starting 10 bytes before the
        // end and asking for 1000 yields 10.
        auto tail = i->transact(op::GetPartialObject, {h, std::uint32_t(expected.size() - 10), 1000});
        EXPECT_EQ(tail.data.size(), 10u);
    }
    EXPECT_EQ(i->transact(op::GetObject, {0x4242}).code, rc::InvalidObjectHandle);
    // The settings handle does exist, so the answer is that it has no thumbnail, not that the
    // handle is invalid.
    EXPECT_EQ(i->transact(op::GetThumb, {kSettingsHandle}).code, rc::NoThumbnailPresent);
}

// imageBytes pads the picture to exactly 6291459 bytes. The odd size means the transfer cannot end
// on an even block boundary, so a lost or added tail byte shows in the size check.
TEST_P(SimulatorLink, PaddedImagesStreamWhole)
{
    Options o;
    o.imageBytes = 6 * 1024 * 1024 + 3;
    startSimulator(o);
    const auto h = sim->shoot(std::nullopt);
    auto i = session();
    ASSERT_TRUE(i);
    auto r = i->transact(op::GetObject, {h.at(0)});
    ASSERT_EQ(r.code, rc::OK);
    EXPECT_EQ(r.data.size(), o.imageBytes);
    EXPECT_TRUE(r.data == *sim->objectData(h[0]));
}

// The variation commands apply to pictures taken after them. Both pictures are read only after the
// second round of commands, so the first one also proves that its name, origin and size were fixed
// when it was shot.
TEST_P(SimulatorLink, PictureVariationsChangeWhatLaterPicturesServe)
{
    // 3000000000 lies between 2^31 and 2^32: it fits the unsigned 32-bit size field but would turn
    // negative in a signed one.
    for (const char* line : {"maker-note off", "object-extension RQX", "origin-byte 1", "image-bytes 3000000000"})
        ASSERT_EQ(sim->command(line), "ok") << line;
    const auto odd = sim->shoot(ImageKind::Jpeg);
    for (const char* line : {"maker-note on", "object-extension off", "origin-byte 6", "image-bytes 0"})
        ASSERT_EQ(sim->command(line), "ok") << line;
    const auto plain = sim->shoot(ImageKind::Jpeg);
    auto i = session();
    ASSERT_TRUE(i);

    auto oi = ptp::ObjectInfo::decode(i->transact(op::GetObjectInfo, {odd.at(0)}).data);
    ASSERT_TRUE(oi);
    // The extension changes only the name. The content still begins with FF D8 as a JPEG does,
    // which the head read below confirms.
    EXPECT_EQ(oi->filename, "KRVL0001.RQX");
    EXPECT_EQ(oi->associationType >> 8, 0x01);
    EXPECT_EQ(oi->objectCompressedSize, 3000000000u);  // announced; only its head is ever produced
    EXPECT_EQ(sim->objectSize(odd[0]), 3000000000u);
    const Bytes head = i->transact(op::GetPartialObject, {odd[0], 0, 8192}).data;
    ASSERT_EQ(head.size(), 8192u);
    EXPECT_EQ(head[0], 0xFF);
    EXPECT_EQ(head[1], 0xD8);
    // With the escapes resolved this is the six characters \DCIM\, searched for as raw bytes. The
    // picture with a maker note must contain them and the one without must not.
    const std::string mediaPath = "\\DCIM\\";
    EXPECT_EQ(std::search(head.begin(), head.end(), mediaPath.begin(), mediaPath.end()), head.end())
        << "no maker note, so no media path";

    oi = ptp::ObjectInfo::decode(i->transact(op::GetObjectInfo, {plain.at(0)}).data);
    ASSERT_TRUE(oi);
    EXPECT_EQ(oi->filename, "KRVL0002.JPG");
    EXPECT_EQ(oi->associationType >> 8, 0x06);
    const Bytes whole = *sim->objectData(plain[0]);
    EXPECT_EQ(oi->objectCompressedSize, whole.size());
    EXPECT_NE(std::search(whole.begin(), whole.end(), mediaPath.begin(), mediaPath.end()), whole.end());
}

// A session belongs to the connection that opened it, and the simulator holds one at a time. The
// test walks through refusals before a session, a repeated open, a second connection, a regular
// close and finally a dropped connection.
TEST_P(SimulatorLink, SessionRulesAndSequentialSessions)
{
    auto a = connect();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->transact(op::GetObjectHandles, {0xFFFFFFFF, 0, 0}).code, rc::SessionNotOpen);
    // Session number 0 is refused as a parameter, and the refusal leaves the connection free to
    // open number 7 next.
    EXPECT_EQ(a->openSession(0), rc::InvalidParameter);
    ASSERT_EQ(a->openSession(7), rc::OK);
    auto again = a->transact(op::OpenSession, {8});
    EXPECT_EQ(again.code, rc::SessionAlreadyOpen);
    // The refusal returns the number of the session already open, 7, not the 8 just asked for.
    EXPECT_EQ(again.params, std::vector<std::uint32_t>{7});

    // A second connection may read the device information (enumeration) but gets no session of its own.
    auto b = connect();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->transact(op::GetDeviceInfo).code, rc::OK);
    EXPECT_EQ(b->openSession(), rc::SessionAlreadyOpen);
    // Connection a has a session at this moment, yet b is told that none is open: the check is
    // made per connection.
    EXPECT_EQ(b->transact(op::GetStorageIDs).code, rc::SessionNotOpen);
    // Dropping b must not disturb the session of a, which the successful CloseSession that follows
    // confirms.
    b.reset();

    EXPECT_EQ(a->transact(op::CloseSession).code, rc::OK);
    EXPECT_TRUE(sawLine("session-closed"));
    EXPECT_EQ(a->openSession(9), rc::OK);

    // Dropping the connection mid-session closes the session; a fresh connection opens a new one.
    clearLines();
    // The lines were cleared because the CloseSession above already wrote "session-closed", and
    // the wait would otherwise succeed on that old line. Waiting is needed since the simulator
    // notices the lost connection in its own time; only then is sessionOpen() worth asking.
    a.reset();
    ASSERT_TRUE(waitForLine("session-closed"));
    EXPECT_FALSE(sim->sessionOpen());
    for (int n = 0; n < 3; ++n) {
        auto c = session();
        ASSERT_TRUE(c);
        EXPECT_EQ(c->transact(op::CloseSession).code, rc::OK);
    }
}

// Pictures that come or go must show up in four places: the object handles, the simulator's lines,
// the changed list and, for an added picture, an event. The test takes one picture, deletes it,
// then clears a new shot in one operation.
TEST_P(SimulatorLink, CaptureAndDeletionAreReportedInTheChangedList)
{
    auto i = session();
    ASSERT_TRUE(i);
    // Reading the changed list empties it. This first read throws away what was pending, so each
    // later check sees only changes made since the read before it.
    changedList(*i);
    EXPECT_TRUE(changedList(*i).empty());  // drained: the two bytes 00 00

    ASSERT_EQ(i->transact(op::InitiateCapture, {0, 0}).code, rc::OK);
    auto handles = u32s(i->transact(op::GetObjectHandles, {0xFFFFFFFF, 0, 0}).data);
    ASSERT_EQ(handles.size(), 1u);
    EXPECT_TRUE(sawLine("object-added " + std::to_string(handles[0]) + " KRVL0001.JPG"));
    EXPECT_TRUE(lists(changedList(*i), prop::ObjectCounter));
    auto events = i->events();
    // Other events may arrive along with this one, so the check looks for one ObjectAdded with the
    // new handle and ignores the rest.
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const ptp::Transaction& e) {
        return e.code == ptp::ev::ObjectAdded && e.params == std::vector<std::uint32_t>{handles[0]};
    }));

    EXPECT_EQ(i->transact(op::DeleteObject, {handles[0]}).code, rc::OK);
    EXPECT_TRUE(sawLine("object-deleted " + std::to_string(handles[0])));
    EXPECT_TRUE(u32s(i->transact(op::GetObjectHandles, {0xFFFFFFFF, 0, 0}).data).empty());
    EXPECT_TRUE(lists(changedList(*i), prop::ObjectCounter));
    // A handle is not valid a second time once its object is deleted. The settings object below
    // gets the same answer although it exists, so it cannot be deleted.
    EXPECT_EQ(i->transact(op::DeleteObject, {handles[0]}).code, rc::InvalidObjectHandle);
    EXPECT_EQ(i->transact(op::DeleteObject, {kSettingsHandle}).code, rc::InvalidObjectHandle);

    sim->shoot(ImageKind::RawHeif);
    // The handle 0xFFFFFFFF stands for all objects, so a single operation clears whatever the shot
    // stored.
    EXPECT_EQ(i->transact(op::DeleteObject, {0xFFFFFFFF}).code, rc::OK);
    EXPECT_TRUE(sim->objectHandles().empty());
}

// One row of the table below: the property, the data type and form its description must report,
// and a value to write and read back. Signed types take a std::int64_t and unsigned ones a
// std::uint64_t whatever their width on the wire, so writeValue needs the type beside the value.
struct PropCase {
    std::uint16_t code;
    std::uint16_t type;
    ptp::DevicePropDesc::Form form;
    ptp::PropValue write;  // a value the form allows
};

// Each row goes through the same round: decode the description, encode the value by its type,
// write it, read it back, then compare both the raw bytes and the decoded value. Refused writes
// follow, and last the simulator's own view of the properties.
TEST_P(SimulatorLink, TypedPropertiesOfEveryTypeAndForm)
{
    auto i = session();
    ASSERT_TRUE(i);
    namespace dt = ptp::dt;
    using F = ptp::DevicePropDesc;
    // Several values sit at the edge of their type, such as -32768 for Int16, 255 for UInt8 and
    // all bits set for UInt64, so a wrong width or a lost sign changes the result.
    const PropCase cases[] = {
        {prop::TestInt8, dt::Int8, F::Range, std::int64_t{-95}},
        {prop::TestUInt8, dt::UInt8, F::Enumeration, std::uint64_t{255}},
        {prop::ExposureBias, dt::Int16, F::Enumeration, std::int64_t{-67}},
        {prop::TestInt16, dt::Int16, F::None, std::int64_t{-32768}},
        {prop::Status, dt::UInt16, F::None, std::uint64_t{0}},
        {prop::TestInt32, dt::Int32, F::Range, std::int64_t{-1999900}},
        {prop::TestUInt32, dt::UInt32, F::Enumeration, std::uint64_t{0xFFFFFFF0}},
        {prop::TestInt64, dt::Int64, F::None, std::int64_t{-9000000000000000000LL}},
        {prop::TestUInt64, dt::UInt64, F::None, std::uint64_t{0xFFFFFFFFFFFFFFFFULL}},
        {prop::DeviceName, dt::Str, F::None, std::string("Studio A")},
        {prop::TestStringRange, dt::Str, F::Range, std::string("K")},
        {prop::MovieShutter, dt::Str, F::Enumeration, std::string("0.25,90")},
    };
    for (const auto& c : cases) {
        // The trace adds the property code to a failure inside the loop. It prints as a decimal
        // number: 0x5010 appears as 20496.
        SCOPED_TRACE(c.code);
        auto desc = ptp::DevicePropDesc::decode(i->transact(op::GetDevicePropDesc, {c.code}).data);
        ASSERT_TRUE(desc);
        EXPECT_EQ(desc->propertyCode, c.code);
        EXPECT_EQ(desc->dataType, c.type);
        EXPECT_EQ(desc->form, c.form);
        // 1 marks the property as writable, which the write below depends on, so a new row must
        // name a property the host may set.
        EXPECT_EQ(desc->getSet, 1);
        // Values travel with the low byte first. The exposure bias of -67 is 0xFFBD in 16 bits and
        // becomes the bytes BD FF.
        ptp::ByteWriter w;
        ASSERT_TRUE(ptp::writeValue(w, c.type, c.write));
        Bytes d = w.take();
        EXPECT_EQ(i->transact(op::SetDevicePropValue, {c.code}, &d).code, rc::OK);
        auto back = i->transact(op::GetDevicePropValue, {c.code});
        EXPECT_EQ(back.data, d);
        ptp::ByteReader r(back.data);
        EXPECT_EQ(ptp::readValue(r, c.type), c.write);
    }
    // Refusals keep the value.
    Bytes off{0x22, 0x00};  // 34: not an exposure-bias step
    // Two refusals are told apart here. Two bytes are the right width for Int16, but 34 is not in
    // the enumeration, so the value is at fault; the four bytes sent next do not fit the type, so
    // the format is.
    EXPECT_EQ(i->transact(op::SetDevicePropValue, {prop::ExposureBias}, &off).code, rc::InvalidDevicePropValue);
    Bytes wide{0, 0, 0, 0};
    EXPECT_EQ(i->transact(op::SetDevicePropValue, {prop::ExposureBias}, &wide).code, rc::InvalidDevicePropFormat);
    // The loop above left -67 here, and neither refused write may replace it.
    EXPECT_EQ(sim->property(prop::ExposureBias), -67);
    // This property is read-only, so access is refused whatever the bytes hold.
    EXPECT_EQ(i->transact(op::SetDevicePropValue, {prop::BodyFirmware}, &off).code, rc::AccessDenied);
    EXPECT_EQ(i->transact(op::GetDevicePropDesc, {0xD999}).code, rc::DevicePropNotSupported);
    EXPECT_EQ(i->transact(op::GetDevicePropValue, {0xD999}).code, rc::DevicePropNotSupported);
    EXPECT_TRUE(lists(changedList(*i), prop::ExposureBias));
    // A value the simulator sets is what the host reads.
    ASSERT_TRUE(sim->setProperty(prop::Status, 4));
    EXPECT_EQ(i->transact(op::GetDevicePropValue, {prop::Status}).data, (Bytes{4, 0}));
    EXPECT_EQ(sim->command("get 0x5010"), "-67");
}

// One property can hold several values, picked by a second parameter, and an array property holds
// a list in one value. Both are checked from the host's side and through the text commands, which
// must see the same state.
TEST_P(SimulatorLink, IndexedAndArrayPropertiesCarryEachValueOnItsOwn)
{
    auto i = session();
    ASSERT_TRUE(i);
    Bytes two{2, 0}, three{3, 0}, nine{9, 0};
    // A second parameter names one index; the property's own value (index 0) stays apart.
    EXPECT_EQ(i->transact(op::SetDevicePropValue, {prop::TestIndexed, 3}, &two).code, rc::OK);
    EXPECT_EQ(i->transact(op::GetDevicePropValue, {prop::TestIndexed, 3}).data, two);
    // Only index 3 was written, so index 2 and the property's own value still hold 1, the value
    // they started with.
    EXPECT_EQ(i->transact(op::GetDevicePropValue, {prop::TestIndexed, 2}).data, (Bytes{1, 0}));
    EXPECT_EQ(i->transact(op::GetDevicePropValue, {prop::TestIndexed}).data, (Bytes{1, 0}));
    EXPECT_EQ(i->transact(op::SetDevicePropValue, {prop::TestIndexed, 0}, &three).code, rc::OK);
    EXPECT_EQ(i->transact(op::GetDevicePropValue, {prop::TestIndexed, 3}).data, two);
    // Each index keeps the property's form; an index it does not have is refused, also on plain properties.
    EXPECT_EQ(i->transact(op::SetDevicePropValue, {prop::TestIndexed, 1}, &nine).code, rc::InvalidDevicePropValue);
    // The indexes used here go up to 4, so 5 is the first one refused, for writing and reading
    // alike. The parameter is at fault, since the value 2 itself is allowed.
    EXPECT_EQ(i->transact(op::SetDevicePropValue, {prop::TestIndexed, 5}, &two).code, rc::InvalidParameter);
    EXPECT_EQ(i->transact(op::GetDevicePropValue, {prop::TestIndexed, 5}).code, rc::InvalidParameter);
    EXPECT_EQ(i->transact(op::GetDevicePropValue, {prop::Status, 1}).code, rc::InvalidParameter);
    // The commands put the index in brackets after the code. 0xDFFA is the same property that the
    // host addresses as TestIndexed.
    EXPECT_EQ(sim->command("get 0xDFFA[3]"), "2");
    EXPECT_EQ(sim->command("set 0xDFFA[4] 3"), "ok");
    EXPECT_EQ(i->transact(op::GetDevicePropValue, {prop::TestIndexed, 4}).data, three);
    EXPECT_EQ(sim->command("get 0xDFFA[9]"), "error: unknown property");
    // An array travels as a count and its elements, and the simulator writes it as a list.
    ptp::ByteWriter w;
    // The type code is the array flag combined with the element type. The list 7, -8 becomes 12
    // bytes: the count 02 00 00 00, then 07 00 00 00 and F8 FF FF FF.
    ASSERT_TRUE(ptp::writeValue(w, ptp::dt::Array | ptp::dt::Int32, ptp::PropValue{std::vector<std::int64_t>{7, -8}}));
    Bytes list = w.take();
    EXPECT_EQ(i->transact(op::SetDevicePropValue, {prop::TestArray}, &list).code, rc::OK);
    EXPECT_EQ(sim->command("get 0xDFFB"), "7,-8");
    EXPECT_EQ(sim->command("set 0xDFFB 4,5,-6"), "ok");
    // The three elements give 16 bytes: the count 3, then 4, 5 and -6, the last as FA FF FF FF.
    EXPECT_EQ(i->transact(op::GetDevicePropValue, {prop::TestArray}).data,
              (Bytes{3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 0xFA, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(sim->command("set 0xDFFB 4,x"), "error: not a number: x");
}

// EchoStore keeps the data it receives and EchoFetch returns it, which checks data phases in both
// directions without involving pictures. The 70000 bytes exceed 65535, so a length kept in 16 bits
// would be caught.
TEST_P(SimulatorLink, VendorEchoCarriesDataBothWays)
{
    auto i = session();
    ASSERT_TRUE(i);
    Bytes payload(70000);
    // Since 7 is odd, k * 7 runs through all 256 byte values before it repeats: 0, 7, 14 up to
    // 252, then 3. A missing or shifted piece therefore rarely matches by chance.
    for (std::size_t k = 0; k < payload.size(); ++k)
        payload[k] = std::uint8_t(k * 7);
    auto stored = i->transact(vop::EchoStore, {1, 2, 3}, &payload);
    EXPECT_EQ(stored.code, rc::OK);
    EXPECT_EQ(stored.params, (std::vector<std::uint32_t>{1, 2, 3}));
    // The parameters come from the request being answered, so the fetch returns its own 9 and not
    // the 1, 2, 3 sent with the store. Only the data is kept between the two.
    auto fetched = i->transact(vop::EchoFetch, {9});
    EXPECT_EQ(fetched.params, std::vector<std::uint32_t>{9});
    EXPECT_EQ(fetched.data, payload);
    // An empty vector still counts as data sent, so it replaces the stored 70000 bytes and the
    // next fetch returns nothing.
    Bytes empty;
    EXPECT_EQ(i->transact(vop::EchoStore, {}, &empty).code, rc::OK);
    EXPECT_TRUE(i->transact(vop::EchoFetch).data.empty());
    EXPECT_EQ(i->transact(0x9ABC).code, rc::OperationNotSupported);
    // Data sent with an operation the camera does not know is skipped, and the link stays in step.
    EXPECT_EQ(i->transact(0x9ABD, {}, &payload).code, rc::OperationNotSupported);
    EXPECT_EQ(i->transact(vop::EchoFetch).code, rc::OK);
}

// The camera's settings can be read as one object and sent back later to restore them. Sending
// takes two steps, SendObjectInfo with the size and then SendObject with the bytes, and the blob
// is judged only in the second.
TEST_P(SimulatorLink, SettingsBlobAtHandleZeroRoundTrips)
{
    auto i = session();
    ASSERT_TRUE(i);
    auto info = ptp::ObjectInfo::decode(i->transact(op::GetObjectInfo, {kSettingsHandle}).data);
    ASSERT_TRUE(info);
    // The blob is read before any property changes, so it holds an exposure bias of 0 and an empty
    // device name. Restoring it must bring back exactly these two after they are changed below.
    Bytes blob = i->transact(op::GetObject, {kSettingsHandle}).data;
    ASSERT_EQ(blob.size(), info->objectCompressedSize);

    ASSERT_TRUE(sim->setProperty(prop::ExposureBias, 100));
    ASSERT_TRUE(sim->setStringProperty(prop::DeviceName, "changed"));
    Bytes dataset = restoreInfo(blob.size());
    EXPECT_EQ(i->transact(op::SendObjectInfo, {0, 0}, &dataset).code, rc::OK);
    EXPECT_EQ(i->transact(op::SendObject, {0}, &blob).code, rc::OK);
    EXPECT_EQ(sim->property(prop::ExposureBias), 0);
    EXPECT_EQ(sim->stringProperty(prop::DeviceName), "");

    // A blob of another format and a damaged one are refused whole; SendObject without its information is refused.
    Bytes foreign = blob;
    // Changing the first byte makes the blob one of another format, while its length and the rest
    // stay the same.
    foreign[0] ^= 0xFF;
    // The first 12 bytes keep the beginning intact, so this one fails for being cut short and gets
    // a different answer.
    Bytes damaged(blob.begin(), blob.begin() + 12);
    ASSERT_TRUE(sim->setProperty(prop::ExposureBias, 100));
    for (const auto& [bytes, answer] :
         {std::pair{&foreign, std::uint16_t{0x2003}}, std::pair{&damaged, rc::GeneralError}}) {
        Bytes info = restoreInfo(bytes->size());
        EXPECT_EQ(i->transact(op::SendObjectInfo, {0, 0}, &info).code, rc::OK);
        EXPECT_EQ(i->transact(op::SendObject, {0}, bytes).code, answer);
    }
    EXPECT_EQ(sim->property(prop::ExposureBias), 100);
    // The status is read after both refusals, so the damaged blob, sent second, must leave the 2
    // set by the first in place.
    EXPECT_EQ(sim->property(prop::Status), 2) << "the error status names the blob of another format";
    // Each SendObject uses up the information sent before it, even when the blob is refused. So
    // this intact blob is turned away for want of a new SendObjectInfo.
    EXPECT_EQ(i->transact(op::SendObject, {0}, &blob).code, 0x2015);
}

TEST_P(SimulatorLink, FailInjectionAnswersTheGivenCodeCountTimes)
{
    sim->shoot(std::nullopt);
    auto i = session();
    ASSERT_TRUE(i);
    const std::uint32_t h = sim->objectHandles().at(0);
    // The command takes operation, answer and count. GetObject (0x1009) is answered with
    // DeviceBusy (0x2019) twice, and the third request goes through.
    EXPECT_EQ(sim->command("fail 0x1009 0x2019 2"), "ok");
    EXPECT_EQ(i->transact(op::GetObject, {h}).code, rc::DeviceBusy);
    EXPECT_EQ(i->transact(op::GetObject, {h}).code, rc::DeviceBusy);
    EXPECT_EQ(i->transact(op::GetObject, {h}).code, rc::OK);
    // The same can be set by a method call. Failures are kept per operation, so this one leaves
    // GetObject alone.
    sim->failNext(op::GetObjectInfo, rc::AccessDenied, 1);
    sim->failNext(op::OpenSession, 0xA001, 5);
    sim->failNext(op::OpenSession, 0xA001, 0);  // cleared
    EXPECT_EQ(i->transact(op::GetObjectInfo, {h}).code, rc::AccessDenied);
    EXPECT_EQ(i->transact(op::GetObjectInfo, {h}).code, rc::OK);
}

// A cut set by drop-after breaks the connection once that many bytes of a data phase have passed,
// in whichever direction the data runs. It works once: the last session downloads the same picture
// whole.
TEST_P(SimulatorLink, DropAfterCutsTheNextDataPhaseAndTheCameraRecovers)
{
    Options o;
    o.imageBytes = 3 * 1024 * 1024;
    startSimulator(o);
    sim->shoot(std::nullopt);
    const std::uint32_t h = sim->objectHandles().at(0);
    {
        auto i = session();
        ASSERT_TRUE(i);
        // The picture has 3145728 bytes, so the cut at 1500000 falls in the middle of its data and
        // the transaction ends undelivered.
        EXPECT_EQ(sim->command("drop-after 1500000"), "ok");
        EXPECT_FALSE(i->transact(op::GetObject, {h}).delivered);
        // The simulator must have noticed the loss before the next session is opened, since a
        // session still held would make it refuse the new one.
        ASSERT_TRUE(waitForLine("session-closed"));
    }
    {
        auto i = session();
        ASSERT_TRUE(i);
        sim->dropAfter(10);  // the next data phase is the host's
        Bytes payload(100, 1);
        EXPECT_FALSE(i->transact(vop::EchoStore, {}, &payload).delivered);
    }
    auto i = session();
    ASSERT_TRUE(i);
    EXPECT_TRUE(i->transact(op::GetObject, {h}).data == *sim->objectData(h));
}

// Unplugging ends the session and takes away the place where hosts connect, while the camera
// itself runs on with its pictures. Plugging in again makes it reachable for new connections only;
// the old one stays closed.
TEST_P(SimulatorLink, UnplugClosesEverythingAndPlugListensAgain)
{
    auto i = session();
    ASSERT_TRUE(i);
    EXPECT_EQ(sim->command("unplug"), "ok");
    EXPECT_FALSE(sim->plugged());
    EXPECT_TRUE(i->closedByPeer());
    EXPECT_FALSE(sim->sessionOpen());
    // What disappears depends on the link: PTP/IP stops listening on its address, and USB removes
    // its socket file, so stat has to fail.
    if (GetParam() == Link::PtpIp) {
        EXPECT_FALSE(test::tcpListening(address));
    } else {
        struct stat st {};
        EXPECT_NE(::stat(dir.file("camera.sock").c_str(), &st), 0);  // the socket went away
    }
    sim->shoot(std::nullopt);  // the camera still takes pictures while unplugged
    EXPECT_EQ(sim->command("plug"), "ok");
    auto j = session();
    ASSERT_TRUE(j);
    // The one picture was taken while unplugged, so the store was neither lost nor frozen.
    EXPECT_EQ(u32s(j->transact(op::GetObjectHandles, {0xFFFFFFFF, 0, 0}).data).size(), 1u);
}

TEST_P(SimulatorLink, LiveViewFramesComeOnlyWhileLiveViewRuns)
{
    auto i = connect();
    ASSERT_TRUE(i);
    ASSERT_EQ(i->openSession(), rc::OK);
    sim->setLiveViewFps(0);  // no stream: a frame made for each request
    // A session alone is not enough. Frames are refused until LiveViewState is 1, and again once
    // it returns to 0.
    EXPECT_EQ(i->transact(vop::LiveViewFrame).code, rc::AccessDenied);
    ASSERT_TRUE(sim->setProperty(prop::LiveViewState, 1));
    const auto first = i->transact(vop::LiveViewFrame);
    ASSERT_EQ(first.code, rc::OK);
    // A whole JPEG carrying its number, another one for the next frame.
    ASSERT_GT(first.data.size(), 4u);
    EXPECT_EQ(first.data[0], 0xFF);
    EXPECT_EQ(first.data[1], 0xD8);
    // FF D8 opens a JPEG and FF D9 closes it, so checking both ends shows that the frame was not
    // cut off.
    EXPECT_EQ(first.data[first.data.size() - 2], 0xFF);
    EXPECT_EQ(first.data.back(), 0xD9);
    // The count starts at 1, and the request refused above used up no number.
    const std::string comment = liveViewFrameComment(1);
    EXPECT_NE(std::search(first.data.begin(), first.data.end(), comment.begin(), comment.end()), first.data.end());
    EXPECT_NE(i->transact(vop::LiveViewFrame).data, first.data);
    ASSERT_TRUE(sim->setProperty(prop::LiveViewState, 0));
    EXPECT_EQ(i->transact(vop::LiveViewFrame).code, rc::AccessDenied);
}

INSTANTIATE_TEST_SUITE_P(Links, SimulatorLink, testing::Values(Link::PtpIp, Link::Usb), linkName);

// The vendor number comes from the environment variable when it is set and from the built-in
// constant otherwise. The product number and the names follow the options in both rounds.
TEST(UsbIdentity, AnnouncesVendorModelAndSerial)
{
    testsupport::TempDir dir;
    // The null entry stands for a variable that is not set. The cast gives both list entries the
    // same type, without which the loop would not compile.
    for (const char* vendor : {static_cast<const char*>(nullptr), "0x1234"}) {
        testsupport::ScopedEnv env("KTLPTP_VENDOR_ID", vendor ? std::optional<std::string>(vendor) : std::nullopt);
        Options o;
        o.usbSocket = dir.file("id.sock");
        o.model = "Q-M2";
        o.serial = "ABC123";
        // Both rounds use the same socket path, which works because each simulator is destroyed at
        // the end of its round. env is declared earlier and so outlives it.
        Simulator sim(o);
        ASSERT_TRUE(sim.start()) << sim.error();
        std::string error;
        ptp::vusb::Identity id;
        auto i = test::connectUsb(*o.usbSocket, &error, &id);
        ASSERT_TRUE(i) << error;
        EXPECT_EQ(id.vendorId, vendor ? 0x1234 : kKorvaluxVendorId);
        EXPECT_EQ(id.productId, usbProductId("Q-M2"));
        EXPECT_EQ(id.manufacturer, "KORVALUX");
        EXPECT_EQ(id.product, "Q-M2");
        EXPECT_EQ(id.serial, "ABC123");
    }
}

TEST(UsbIdentity, EachBodyHasItsOwnProductAndOptionsStandInForAnotherDevice)
{
    EXPECT_NE(usbProductId("Q-M2"), usbProductId("VLM 90"));
    EXPECT_EQ(usbProductId("Q-X9"), kProductId) << "a body no table lists";
    testsupport::TempDir dir;
    Options o;
    o.usbSocket = dir.file("id.sock");
    o.usbVendorId = 0x1234;
    o.usbProductId = 0x7777;
    Simulator sim(o);
    ASSERT_TRUE(sim.start()) << sim.error();
    std::string error;
    ptp::vusb::Identity id;
    // The returned connection is dropped at the end of this statement; the identity was already
    // copied into id.
    ASSERT_TRUE(test::connectUsb(*o.usbSocket, &error, &id)) << error;
    EXPECT_EQ(id.vendorId, 0x1234);
    EXPECT_EQ(id.productId, 0x7777);
}

TEST(PtpIpListener, RefusesAddressesOutsideLoopbackAndBusyAddresses)
{
    Options o;
    o.ptpipAddress = "192.0.2.1";
    Simulator outside(o);
    EXPECT_FALSE(outside.start());
    EXPECT_NE(outside.error().find("loopback"), std::string::npos);

    o.ptpipAddress = testsupport::uniqueLoopbackAddress();
    // Both simulators copy the same options and so the same address. The first to start holds it,
    // which is why the second must fail, with an error text.
    Simulator first(o), second(o);
    ASSERT_TRUE(first.start()) << first.error();
    EXPECT_FALSE(second.start());
    EXPECT_FALSE(second.error().empty());
}

}  // namespace
}  // namespace camsim
