// Codecs of the PTP core: every encoding decodes back to what was encoded, and every truncated or oversized input
// is refused without reading past the bytes given.
#include <gtest/gtest.h>

#include <functional>

#include "ptp/ByteReader.h"
#include "ptp/ByteWriter.h"
#include "ptp/Codes.h"
#include "ptp/Container.h"
#include "ptp/Datasets.h"
#include "ptp/PtpIpPacket.h"
#include "ptp/VirtualUsbLink.h"

using namespace ptp;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Shared by the round-trip and the truncation test. The lists and strings are filled so that a cut
// can fall inside a count, between elements or in the middle of text.
DeviceInfo sampleDeviceInfo()
{
    DeviceInfo d;
    d.vendorExtensionId = 0x4B565800;
    d.vendorExtensionVersion = 3;
    d.vendorExtensionDesc = "korvalux: 1.0";
    d.operationsSupported = {op::GetDeviceInfo, op::OpenSession, op::InitiateCapture, 0x9018};
    d.eventsSupported = {ev::ObjectAdded};
    d.devicePropertiesSupported = {0x5005, 0xD21C};
    d.imageFormats = {fmt::ExifJpeg};
    d.manufacturer = "KORVALUX";
    d.model = "Q-M3";
    d.deviceVersion = "3.11";
    d.serialNumber = "0123456789";
    return d;
}

ObjectInfo sampleObjectInfo()
{
    ObjectInfo o;
    o.storageId = 0x10001;
    o.objectFormat = fmt::ExifJpeg;
    o.objectCompressedSize = 123456;
    o.thumbCompressedSize = 4321;
    o.imagePixWidth = 6000;
    o.imagePixHeight = 4000;
    o.imageBitDepth = 24;
    o.associationType = 0x0300;
    o.filename = "DSCF0001.JPG";
    o.captureDate = "20240102T030405";
    return o;
}

// Works for any dataset with an encode(ByteWriter&) member. take() ends the writer's use, so each
// call starts with a new one.
template <class T>
Bytes encoded(const T& value)
{
    ByteWriter w;
    value.encode(w);
    return w.take();
}

// Every strict prefix of a whole encoding is refused.
void expectPrefixesRefused(const Bytes& whole, const std::function<bool(std::span<const std::uint8_t>)>& decodes)
{
    // n starts at 0, so empty input is tried too, and stops one short of the whole. The bytes
    // after n are still in the vector: a decoder that read past its span would find good data
    // there and succeed, which this check would report.
    for (std::size_t n = 0; n < whole.size(); ++n)
        EXPECT_FALSE(decodes(std::span<const std::uint8_t>(whole.data(), n))) << "prefix of " << n << " bytes";
}

}  // namespace

TEST(ByteReader, FailsOnShortDataAndStaysFailed)
{
    const Bytes b = {1, 2, 3};
    ByteReader r(b);
    // Little-endian: bytes 1, 2 give 0x0201, and byte 3 stays unread.
    EXPECT_EQ(r.u16(), 0x0201);
    EXPECT_EQ(r.u16(), 0);  // one byte left: fails
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.u8(), 0);  // even a read that would fit yields 0 once failed
    // Byte 3 was not consumed, yet a failed reader reports nothing left, so a loop that runs while
    // data remains comes to an end.
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteReader, ArrayCountBeyondDataIsRefusedWithoutAllocating)
{
    // The large counts are chosen for overflow: 0x80000000 times an element size of 2 or 4 is 0 in
    // 32-bit arithmetic, and would then seem to fit. 3 is the near miss: it needs 6 bytes as u16
    // or 12 as u32, and 4 are present.
    for (std::uint32_t count : {0xFFFFFFFFu, 0x80000000u, 3u}) {
        ByteWriter w;
        w.u32(count).u16(1).u16(2);  // only two elements present
        ByteReader r(w.buffer());
        EXPECT_TRUE(r.u16Array().empty());
        EXPECT_FALSE(r.ok()) << count;
        // A second reader is needed because the first has already failed and would refuse
        // anything.
        ByteReader r32(w.buffer());
        EXPECT_TRUE(r32.u32Array().empty());
        EXPECT_FALSE(r32.ok()) << count;
    }
}

TEST(PtpString, RoundTripsAndLimits)
{
    struct Case {
        std::string text;
        // Counts UTF-16 units including the terminator, not bytes or characters. "Zoë 日本" has 6
        // units and so gives 7. The empty string is the exception: a lone 0 with no terminator
        // behind it.
        std::size_t expectedCountByte;
    };
    const Case cases[] = {
        {"", 0},
        {"A", 2},
        {"Zoë 日本", 7},
        {"\xF0\x9F\x93\xB7", 3},       // one code point outside the BMP: a surrogate pair
        {std::string(300, 'x'), 255},  // cut to 254 units plus the terminator
    };
    for (const auto& c : cases) {
        ByteWriter w;
        w.str(c.text);
        // Stops the test here if nothing was written, since the next line reads the first byte.
        ASSERT_FALSE(w.buffer().empty());
        EXPECT_EQ(w.buffer()[0], c.expectedCountByte) << c.text;
        ByteReader r(w.buffer());
        std::string back = r.str();
        EXPECT_TRUE(r.ok());
        // Nothing left over means the terminator was consumed as well, so a field that follows a
        // string would start at the right place.
        EXPECT_EQ(r.remaining(), 0u);
        // size() counts bytes while the limit counts units. The two agree here because the one
        // text longer than 254 bytes is pure ASCII.
        EXPECT_EQ(back, c.text.size() > 254 ? c.text.substr(0, 254) : c.text);
    }
}

TEST(PtpString, CutNeverSplitsASurrogatePair)
{
    // 253 letters plus the pair make 255 units, one more than fits. A plain cut at 254 would keep
    // the high surrogate alone, so the whole pair is dropped and 253 units remain.
    std::string text(253, 'a');
    text += "\xF0\x9F\x93\xB7";  // units 254 and 255 would be the pair
    ByteWriter w;
    w.str(text);
    ByteReader r(w.buffer());
    EXPECT_EQ(r.str(), std::string(253, 'a'));
}

TEST(PtpString, MalformedTextBecomesReplacementCharacters)
{
    // The hex escapes end before the x because x is not a hex digit. The letter survives: a bad
    // unit costs one replacement character and decoding goes on with the next unit.
    EXPECT_EQ(utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");                            // lone high surrogate
    // Each bad byte is replaced separately, which is why three bytes give three replacement
    // characters. The overlong form must not come out as a real NUL, which would end a PTP string
    // early.
    EXPECT_EQ(utf8ToUtf16("\xC0\x80\xFF"), std::u16string(u"\xFFFD\xFFFD\xFFFD"));  // overlong NUL, bad byte
    // These are the first two bytes of a three-byte character. They too are replaced one by one,
    // not as a single unit.
    EXPECT_EQ(utf8ToUtf16("\xE6\x97"), std::u16string(u"\xFFFD\xFFFD"));            // truncated sequence
}

TEST(PtpString, UnitsAfterTheTerminatorAreIgnoredAndShortUnitsRefused)
{
    // The count 3 covers 'o', the terminator and 'x', six bytes that are all present. The text
    // ends at the terminator, whatever the count says.
    const Bytes padded = {3, 'o', 0, 0, 0, 'x', 0};
    ByteReader r(padded);
    EXPECT_EQ(r.str(), "o");
    EXPECT_TRUE(r.ok());
    // Four units need 8 bytes but 4 follow, so the reader fails although the text so far is
    // readable.
    const Bytes shortUnits = {4, 'o', 0, 'k', 0};
    ByteReader s(shortUnits);
    s.str();
    EXPECT_FALSE(s.ok());
}

TEST(Datasets, RoundTrip)
{
    DeviceInfo d = sampleDeviceInfo();
    // The decoded value is optional-like, so each decode is asserted before its fields are read.
    auto d2 = DeviceInfo::decode(encoded(d));
    ASSERT_TRUE(d2);
    EXPECT_EQ(d2->operationsSupported, d.operationsSupported);
    EXPECT_EQ(d2->devicePropertiesSupported, d.devicePropertiesSupported);
    EXPECT_EQ(d2->vendorExtensionDesc, d.vendorExtensionDesc);
    EXPECT_EQ(d2->manufacturer, "KORVALUX");
    EXPECT_EQ(d2->model, "Q-M3");
    EXPECT_EQ(d2->serialNumber, d.serialNumber);

    // Both byte counts need more than 32 bits: 64 << 30 is 2^36, and 0x123456789 has bit 32 set. A
    // field cut to 32 bits would come back as 0 or 0x23456789. The ull suffix keeps the shift
    // itself from overflowing an int.
    StorageInfo s{0x0004, 0x0002, 0x0000, 64ull << 30, 0x123456789ull, 999, "SD", "CARD"};
    auto s2 = StorageInfo::decode(encoded(s));
    ASSERT_TRUE(s2);
    EXPECT_EQ(s2->maxCapacity, s.maxCapacity);
    EXPECT_EQ(s2->freeSpaceInBytes, s.freeSpaceInBytes);
    EXPECT_EQ(s2->volumeLabel, "CARD");

    ObjectInfo o = sampleObjectInfo();
    Bytes ob = encoded(o);
    // 123456 is 0x0001E240, so its lowest byte 0x40 comes first. Fixed offsets are checked besides
    // the round trip, because an encoder and decoder that shared the same wrong layout would still
    // agree with each other.
    EXPECT_EQ(ob[8], 0x40);  // ObjectCompressedSize sits at offset 8
    // "DSCF0001.JPG" has 12 characters, and the terminator makes 13.
    EXPECT_EQ(ob[52], 13);   // the file name's count byte at offset 52
    auto o2 = ObjectInfo::decode(ob);
    ASSERT_TRUE(o2);
    EXPECT_EQ(o2->objectCompressedSize, 123456u);
    EXPECT_EQ(o2->associationType, 0x0300);
    EXPECT_EQ(o2->filename, "DSCF0001.JPG");
    EXPECT_EQ(o2->captureDate, "20240102T030405");
}

TEST(Datasets, EveryTruncationIsRefused)
{
    expectPrefixesRefused(encoded(sampleDeviceInfo()), [](auto s) { return DeviceInfo::decode(s).has_value(); });
    // A default StorageInfo has empty strings, so some of its prefixes lack nothing but a zero
    // count byte. Such a cut has to be refused too, not read as an empty string.
    expectPrefixesRefused(encoded(StorageInfo{}), [](auto s) { return StorageInfo::decode(s).has_value(); });
    expectPrefixesRefused(encoded(sampleObjectInfo()), [](auto s) { return ObjectInfo::decode(s).has_value(); });
}

TEST(Datasets, TrailingPaddingIsAccepted)
{
    // Cameras and hosts pad ObjectInfo to a fixed record; the dataset ends where its fields end.
    Bytes ob = encoded(sampleObjectInfo());
    // resize() appends zeros, and the target must exceed the encoded size or it would cut the
    // dataset instead. PTP/IP packets are stricter: there a single byte beyond the announced
    // length is refused.
    ob.resize(1076, 0);
    EXPECT_TRUE(ObjectInfo::decode(ob));
}

TEST(PropValues, EveryIntegerTypeKeepsItsSign)
{
    struct Case {
        std::uint16_t type;
        PropValue value;
        // Exact encoded size in bytes, for strings and arrays including their count field.
        std::size_t width;
    };
    // Signed types carry int64_t and unsigned ones uint64_t. The negative values catch missing
    // sign extension: -300 is 0xFED4 in 16 bits and would come back as 65236. The string takes 1
    // count byte plus 8 units of 2 bytes, 17 in all; the array takes a 4-byte count plus 3
    // elements of 2 bytes, 10 in all.
    const Case cases[] = {
        {dt::Int8, std::int64_t{-5}, 1},
        {dt::UInt8, std::uint64_t{250}, 1},
        {dt::Int16, std::int64_t{-300}, 2},
        {dt::UInt16, std::uint64_t{0xFFFE}, 2},
        {dt::Int32, std::int64_t{-70000}, 4},
        {dt::UInt32, std::uint64_t{0xFFFFFFF0u}, 4},
        {dt::Int64, std::int64_t{-1} << 40, 8},
        {dt::UInt64, std::uint64_t{1} << 63, 8},
        {dt::Str, std::string("ISO 200"), 17},
        {static_cast<std::uint16_t>(dt::Array | dt::Int16), std::vector<std::int64_t>{-1, 2, -3}, 10},
    };
    for (const auto& c : cases) {
        ByteWriter w;
        ASSERT_TRUE(writeValue(w, c.type, c.value)) << c.type;
        EXPECT_EQ(w.size(), c.width) << c.type;
        ByteReader r(w.buffer());
        auto back = readValue(r, c.type);
        ASSERT_TRUE(back) << c.type;
        EXPECT_EQ(*back, c.value) << c.type;
        // One byte less than written: no data at all for the 8-bit types, half a terminator for
        // the string, half of the last element for the array.
        ByteReader shortReader(w.buffer().data(), w.size() - 1);
        EXPECT_FALSE(readValue(shortReader, c.type)) << c.type;
    }
}

TEST(PropValues, UnknownTypesAndMismatchedValuesAreRefused)
{
    ByteWriter w;
    // The kind of value must suit the type code; nothing is converted between text and numbers.
    EXPECT_FALSE(writeValue(w, dt::Str, std::int64_t{1}));
    EXPECT_FALSE(writeValue(w, dt::Int16, std::string("x")));
    EXPECT_FALSE(writeValue(w, 0x0009, std::int64_t{1}));  // INT128 is not carried
    // Sixteen bytes would be enough for a 128-bit value, so the refusal comes from the type and
    // not from short data.
    const Bytes b(16, 0);
    ByteReader r(b);
    EXPECT_FALSE(readValue(r, 0x0009));
    // An unknown type has an unknown width, so the reader cannot step over it. It is left failed,
    // and later reads from it yield nothing.
    EXPECT_FALSE(r.ok());
}

TEST(DevicePropDescCodec, AllThreeFormsRoundTrip)
{
    auto desc = [](std::uint16_t code, std::uint16_t type, std::uint8_t getSet, PropValue factory, PropValue current,
                   DevicePropDesc::Form form) {
        DevicePropDesc d;
        d.propertyCode = code;
        d.dataType = type;
        d.getSet = getSet;
        d.factoryDefault = std::move(factory);
        d.current = std::move(current);
        d.form = form;
        return d;
    };
    // Each form is paired with another data type, so the values inside the forms are tested as
    // unsigned, signed and text.
    DevicePropDesc none = desc(0xD21C, dt::UInt16, 1, std::uint64_t{0}, std::uint64_t{3}, DevicePropDesc::None);
    DevicePropDesc range = desc(0x5010, dt::Int16, 1, std::int64_t{0}, std::int64_t{-300}, DevicePropDesc::Range);
    range.minimum = std::int64_t{-500};
    range.maximum = std::int64_t{500};
    range.step = std::int64_t{33};
    DevicePropDesc list = desc(0xD018, dt::Str, 0, std::string("a"), std::string("b"), DevicePropDesc::Enumeration);
    list.enumeration = {std::string("a"), std::string("b"), std::string("ccc")};
    for (const auto* d : {&none, &range, &list}) {
        Bytes b = encoded(*d);
        auto back = DevicePropDesc::decode(b);
        ASSERT_TRUE(back) << d->propertyCode;
        EXPECT_EQ(back->propertyCode, d->propertyCode);
        EXPECT_EQ(back->dataType, d->dataType);
        EXPECT_EQ(back->getSet, d->getSet);
        EXPECT_EQ(back->current, d->current);
        EXPECT_EQ(back->form, d->form);
        // The other two forms carry no limits, so minimum and maximum keep the signed 0 they start
        // with, even for a string or unsigned property. Code that uses them must look at the form
        // first.
        EXPECT_EQ(back->minimum, d->form == DevicePropDesc::Range ? d->minimum : PropValue{std::int64_t{0}});
        EXPECT_EQ(back->maximum, d->form == DevicePropDesc::Range ? d->maximum : PropValue{std::int64_t{0}});
        EXPECT_EQ(back->enumeration, d->enumeration);
        // With form None the form byte comes last, so the longest prefix lacks just that byte. It
        // must not be taken for a descriptor without a form.
        expectPrefixesRefused(b, [](auto s) { return DevicePropDesc::decode(s).has_value(); });
    }
}

TEST(DevicePropDescCodec, EnumerationCountBeyondDataIsRefused)
{
    ByteWriter w;
    // Code, type, access byte, default, current value and form are all good. The count then claims
    // 65535 values, 131070 bytes, while a single 2-byte value follows.
    w.u16(0x5005).u16(dt::UInt16).u8(1).u16(2).u16(2).u8(DevicePropDesc::Enumeration).u16(0xFFFF).u16(2);
    EXPECT_FALSE(DevicePropDesc::decode(w.buffer()));
}

TEST(DevicePropDescCodec, MismatchedValueKindsStillEncodeWellFormed)
{
    // The values do not suit the string type set below. Leaving them out would shift every later
    // field, so empty strings are written in their place and the result still decodes.
    DevicePropDesc d;  // values left as integers
    d.propertyCode = 0xD18D;
    d.dataType = dt::Str;
    auto back = DevicePropDesc::decode(encoded(d));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->current, PropValue{std::string()});
}

TEST(Containers, ParamsRoundTripAndRefusals)
{
    Transaction t{op::GetObjectHandles, 7, {0xFFFFFFFF, 0, 0}};
    Bytes c = encodeParamsContainer(ContainerType::Command, t);
    // 12 header bytes plus three parameters of 4 bytes.
    ASSERT_EQ(c.size(), 24u);
    auto h = ContainerHeader::decode(c);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->length, 24u);
    EXPECT_EQ(h->type, ContainerType::Command);
    auto back = decodeParamsContainer(c, ContainerType::Command);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->code, t.code);
    EXPECT_EQ(back->transactionId, 7u);
    EXPECT_EQ(back->params, t.params);

    EXPECT_FALSE(decodeParamsContainer(c, ContainerType::Response));                       // wrong type
    EXPECT_FALSE(decodeParamsContainer(std::span(c.data(), 23), ContainerType::Command));  // shorter than its length
    Bytes partial = c;
    // Lowers the lowest byte of the length field. 22 - 12 leaves 10 bytes, which is two and a half
    // parameters.
    partial[0] = 22;  // a trailing half word
    EXPECT_FALSE(decodeParamsContainer(partial, ContainerType::Command));
    Transaction many{op::GetObject, 1, {1, 2, 3, 4, 5, 6, 7}};
    // 12 + 5 * 4 = 32: the encoder drops the sixth and seventh parameter without an error.
    EXPECT_EQ(encodeParamsContainer(ContainerType::Command, many).size(), 32u);  // at most five parameters
    // 36 is 12 + 6 * 4, so the length is whole and matches the data; the sixth parameter alone
    // causes the refusal. The decoder refuses what the encoder would cut.
    Bytes six(36, 0);
    ContainerHeader{36, ContainerType::Response, rc::OK, 1}.encode(six.data());
    EXPECT_FALSE(decodeParamsContainer(six, ContainerType::Response));
}

TEST(Containers, HeaderRefusals)
{
    struct Case {
        std::uint32_t length;
        std::uint16_t type;
        bool good;
    };
    // The length includes the 12-byte header, so 12 is the least that can be right. Types run from
    // 1 to 4; the cases with length 20 fail on the type, just below and just above that range.
    const Case cases[] = {{12, 1, true}, {12, 4, true}, {11, 1, false}, {0, 2, false}, {20, 0, false}, {20, 5, false}};
    for (const auto& c : cases) {
        ByteWriter w;
        w.u32(c.length).u16(c.type).u16(0x1001).u32(1);
        EXPECT_EQ(ContainerHeader::decode(w.buffer()).has_value(), c.good) << c.length << "/" << c.type;
    }
    EXPECT_FALSE(ContainerHeader::decode(Bytes(11, 0)));
}

TEST(PtpIpPackets, EveryTypeRoundTripsAndEveryTruncationIsRefused)
{
    ip::Guid guid{};
    // Steps of 7 give each byte its own value, so swapped or shifted bytes would show in the
    // comparison.
    for (std::size_t i = 0; i < guid.size(); ++i)
        guid[i] = static_cast<std::uint8_t>(i * 7);
    const std::vector<ip::Packet> packets = {
        ip::InitCommandRequest{guid, "Ombrix host"},
        ip::InitCommandAck{5, guid, "Q-M3", ip::kProtocolVersion},
        ip::InitEventRequest{5},
        ip::InitEventAck{},
        ip::InitFail{1},
        ip::OperationRequest{2, op::SetDevicePropValue, 9, {0x5005}},
        ip::OperationResponse{rc::OK, 9, {1, 2, 3, 4, 5}},
        ip::EventPacket{ev::ObjectAdded, 0xFFFFFFFF, {0x42}},
        ip::StartData{9, 0x100000000ull},
        ip::DataPacket{9, {1, 2, 3}},
        ip::Cancel{9},
        ip::EndData{9, {4, 5}},
        ip::ProbeRequest{},
        ip::ProbeResponse{},
    };
    for (const auto& p : packets) {
        Bytes b = ip::encode(p);
        auto h = ip::decodeHeader(b);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->length, b.size());
        // Ties the order of the alternatives in Packet to the wire: index 0 is type 1, up to index
        // 13 for type 14. A new alternative put in the middle would break this for those after it.
        EXPECT_EQ(static_cast<std::size_t>(h->type), p.index() + 1);
        auto back = ip::decode(b);
        ASSERT_TRUE(back) << p.index();
        EXPECT_EQ(back->index(), p.index());
        // Comparing encoded bytes covers every encoded field without needing equality for each
        // packet type.
        EXPECT_EQ(ip::encode(*back), b) << p.index();
        expectPrefixesRefused(b, [](auto s) { return ip::decode(s).has_value(); });
    }
}

TEST(PtpIpPackets, MalformedPacketsAreRefused)
{
    // Takes the packet by value, so the caller's copy stays as it was. The length is in the first
    // four bytes, which must already exist.
    auto withLength = [](Bytes b, std::uint32_t length) {
        ByteWriter w;
        w.u32(length);
        std::copy(w.buffer().begin(), w.buffer().end(), b.begin());
        return b;
    };
    Bytes ack = ip::encode(ip::InitCommandAck{1, {}, "cam"});
    EXPECT_FALSE(ip::decode(withLength(ack, static_cast<std::uint32_t>(ack.size() + 4))));  // length beyond data
    Bytes extra = ack;
    extra.push_back(0);
    EXPECT_FALSE(ip::decode(extra));  // a byte beyond the announced length

    Bytes noTerminator = ip::encode(ip::InitCommandRequest{{}, "x"});
    // 8 header bytes, 16 of GUID and one name unit. The length is set to the new size below, so
    // the packet is not refused for a length that disagrees with the data.
    noTerminator.resize(8 + 16 + 2);  // name unit without its 0 and no version
    EXPECT_FALSE(ip::decode(withLength(noTerminator, static_cast<std::uint32_t>(noTerminator.size()))));

    Bytes fourParams = ip::encode(ip::EventPacket{ev::ObjectAdded, 1, {1, 2, 3}});
    // Four more bytes make a fourth parameter, and the length is corrected to match. An event
    // takes at most three.
    fourParams.insert(fourParams.end(), 4, 0);
    EXPECT_FALSE(ip::decode(withLength(fourParams, static_cast<std::uint32_t>(fourParams.size()))));

    // Both the length field and the buffer say the same size, above the control limit by 16.
    Bytes bigControl(ip::kMaxControlPacket + 16, 0);
    ByteWriter w;
    w.u32(static_cast<std::uint32_t>(bigControl.size())).u32(static_cast<std::uint32_t>(ip::PacketType::InitFail));
    std::copy(w.buffer().begin(), w.buffer().end(), bigControl.begin());
    EXPECT_FALSE(ip::decode(bigControl));
    Bytes bigData = bigControl;
    // Byte 4 is the lowest byte of the type. Changing it alone turns the same bytes into a data
    // packet, which shows that the limit depends on the type.
    bigData[4] = static_cast<std::uint8_t>(ip::PacketType::Data);
    EXPECT_TRUE(ip::decode(bigData));  // data packets may be large

    // The values next to the valid range 1 to 14. Length 8 is a bare header, so the type is what
    // gets refused.
    for (std::uint32_t type : {0u, 15u}) {
        ByteWriter h;
        h.u32(8).u32(type);
        EXPECT_FALSE(ip::decodeHeader(h.buffer())) << type;
    }
}

TEST(VirtualUsbLink, HelloAndIdentity)
{
    EXPECT_EQ(vusb::decodeHello(vusb::encodeHello()), vusb::kVersion);
    EXPECT_EQ(vusb::decodeHello(vusb::encodeHello(vusb::kDeviceVersion)), vusb::kDeviceVersion);
    // The encoder writes any version it is given; it is the decoder that turns down an unknown
    // one.
    EXPECT_FALSE(vusb::decodeHello(vusb::encodeHello(3)));
    EXPECT_FALSE(vusb::decodeHello(Bytes(7, 0)));

    vusb::Identity id{0xF1C0, 0x0123, "KORVALUX", "Q-M3", "SN-42"};
    Bytes rec = vusb::encodeIdentity(id);
    auto back = vusb::decodeIdentity(rec);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->vendorId, 0xF1C0);
    EXPECT_EQ(back->productId, 0x0123);
    EXPECT_EQ(back->manufacturer, "KORVALUX");
    EXPECT_EQ(back->product, "Q-M3");
    EXPECT_EQ(back->serial, "SN-42");
    expectPrefixesRefused(rec, [](auto s) { return vusb::decodeIdentity(s).has_value(); });

    // Length and magic are filled in correctly, so neither of them explains the refusal of a
    // record above the size limit.
    Bytes huge(vusb::kMaxIdentity + 8, 0);
    ByteWriter w;
    w.u32(static_cast<std::uint32_t>(huge.size())).u32(vusb::kMagic);
    std::copy(w.buffer().begin(), w.buffer().end(), huge.begin());
    EXPECT_FALSE(vusb::decodeIdentity(huge));
    Bytes wrongMagic = rec;
    // The magic follows the 4-byte length, and one flipped bit in it is enough for a refusal.
    wrongMagic[4] ^= 1;
    EXPECT_FALSE(vusb::decodeIdentity(wrongMagic));
}

TEST(VirtualUsbLink, FaultRecords)
{
    // The byte count has bit 32 set, so it would change if it were stored in 32 bits.
    const vusb::FaultRecord pause{vusb::Fault::Pause, 0x123456789ull, 750};
    Bytes rec = vusb::encodeFault(pause);
    ASSERT_EQ(rec.size(), vusb::kFaultRecordSize);
    auto back = vusb::decodeFault(rec);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fault, vusb::Fault::Pause);
    EXPECT_EQ(back->afterBytes, 0x123456789ull);
    EXPECT_EQ(back->milliseconds, 750u);
    expectPrefixesRefused(rec, [](auto s) { return vusb::decodeFault(s).has_value(); });
    Bytes unknownFault = rec;
    // Byte 6 is the low byte of the fault code, and 9 names no known fault.
    unknownFault[6] = 9;
    EXPECT_FALSE(vusb::decodeFault(unknownFault));
    Bytes container = rec;
    // Bytes 4 and 5 are where a container header keeps its type. A fault record is told apart from
    // a PTP container by this field, so a container's type must not pass.
    container[4] = 2;  // a data container's type
    container[5] = 0;
    EXPECT_FALSE(vusb::decodeFault(container));
}
