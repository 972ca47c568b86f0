/*
 * Converts PTP datasets and single property values between structs and bytes. The fixed datasets
 * are a plain sequence of fields, so each encode() and its decode() must name the same fields in
 * the same order and width. Property descriptions vary with their data type code: readValue() and
 * writeValue() choose the layout from that code, and the description codec calls them for each
 * value it holds. Decoders lean on the reader's lasting failure, so a short dataset yields nullopt
 * and not a partly filled struct.
 */
#include "ptp/Datasets.h"

#include "ptp/ByteReader.h"
#include "ptp/ByteWriter.h"
#include "ptp/Codes.h"

namespace ptp {

namespace {

// Width in bytes of an integer data type; 0 for anything else.
unsigned intWidth(std::uint16_t t)
{
    // Callers also use the result as a test: a width of 0 means the code is not a plain integer
    // type.
    switch (t) {
    case dt::Int8:
    case dt::UInt8: return 1;
    case dt::Int16:
    case dt::UInt16: return 2;
    case dt::Int32:
    case dt::UInt32: return 4;
    case dt::Int64:
    case dt::UInt64: return 8;
    default: return 0;
    }
}

bool isSigned(std::uint16_t t) { return t == dt::Int8 || t == dt::Int16 || t == dt::Int32 || t == dt::Int64; }

// The cast to the narrow signed type extends the sign: the byte 0xFF becomes -1, not 255. The
// default case is width 8, since callers pass only widths that intWidth() gave and have ruled out
// 0.
std::int64_t readSigned(ByteReader& r, unsigned width)
{
    switch (width) {
    case 1: return static_cast<std::int8_t>(r.u8());
    case 2: return static_cast<std::int16_t>(r.u16());
    case 4: return static_cast<std::int32_t>(r.u32());
    default: return static_cast<std::int64_t>(r.u64());
    }
}

std::uint64_t readUnsigned(ByteReader& r, unsigned width)
{
    switch (width) {
    case 1: return r.u8();
    case 2: return r.u16();
    case 4: return r.u32();
    default: return r.u64();
    }
}

// Keeps the low bytes of the value, which is right for both signs: -1 arrives as 64 one bits and
// width 2 writes FF FF.
void writeInt(ByteWriter& w, unsigned width, std::uint64_t bits)
{
    switch (width) {
    case 1: w.u8(static_cast<std::uint8_t>(bits)); break;
    case 2: w.u16(static_cast<std::uint16_t>(bits)); break;
    case 4: w.u32(static_cast<std::uint32_t>(bits)); break;
    default: w.u64(bits); break;
    }
}

// The two's-complement bits of an integer held either way; nullopt for texts and arrays.
std::optional<std::uint64_t> intBits(const PropValue& v)
{
    // Which alternative holds the number does not matter to the writer, so a UInt16 property may
    // be given as a signed 5 or an unsigned 5.
    if (auto* s = std::get_if<std::int64_t>(&v))
        return static_cast<std::uint64_t>(*s);
    if (auto* u = std::get_if<std::uint64_t>(&v))
        return *u;
    return std::nullopt;
}

// Writes a value, falling back to a zero value of the type when the variant holds another kind, so that an
// encoded dataset is always well formed.
void writeValueOrZero(ByteWriter& w, std::uint16_t type, const PropValue& v)
{
    // writeValue() refuses a mismatched kind before it appends anything, so the zero value below
    // starts where the real one would have.
    if (writeValue(w, type, v))
        return;
    if (type == dt::Str)
        w.str({});
    else if (intWidth(type))
        writeInt(w, intWidth(type), 0);
    else if ((type & dt::Array) && intWidth(type & ~dt::Array))
        w.u32(0);
}

}  // namespace

// The type code decides both how many bytes are consumed and which alternative of PropValue comes
// back: Int types give int64_t, UInt types uint64_t, Str a string and arrays a vector of int64_t.
std::optional<PropValue> readValue(ByteReader& r, std::uint16_t dataType)
{
    if (dataType == dt::Str) {
        std::string s = r.str();
        if (!r.ok())
            return std::nullopt;
        return s;
    }
    if (unsigned width = intWidth(dataType)) {
        if (isSigned(dataType)) {
            std::int64_t v = readSigned(r, width);
            return r.ok() ? std::optional<PropValue>(std::in_place, v) : std::nullopt;
        }
        std::uint64_t v = readUnsigned(r, width);
        return r.ok() ? std::optional<PropValue>(std::in_place, v) : std::nullopt;
    }
    // Removing the array flag leaves the element type: 0x4006 becomes 0x0006, UInt32, with 4 bytes
    // for each element. Str also has the flag bit, but it was handled above.
    std::uint16_t elem = static_cast<std::uint16_t>(dataType & ~dt::Array);
    if ((dataType & dt::Array) && intWidth(elem)) {
        unsigned width = intWidth(elem);
        std::uint32_t count = r.u32();
        // This must come before the vector is made, because the count is the sender's. A count of
        // 3 with width 4 needs 12 bytes left.
        if (!r.needElements(count, width))
            return std::nullopt;
        std::vector<std::int64_t> values(count);
        // UInt64 elements above the signed range turn negative here but keep their bits, so
        // writeValue() sends the same 8 bytes again.
        for (auto& e : values)
            e = isSigned(elem) ? readSigned(r, width) : static_cast<std::int64_t>(readUnsigned(r, width));
        if (!r.ok())
            return std::nullopt;
        return values;
    }
    // The size of an unknown type is not known, so nothing after it could be located; failing the
    // reader stops later reads as well.
    r.fail();
    return std::nullopt;
}

// Each kind check comes before the first append, so a false result leaves the writer unchanged.
// writeValueOrZero() depends on that.
bool writeValue(ByteWriter& w, std::uint16_t dataType, const PropValue& value)
{
    if (dataType == dt::Str) {
        auto* s = std::get_if<std::string>(&value);
        if (!s)
            return false;
        w.str(*s);
        return true;
    }
    if (unsigned width = intWidth(dataType)) {
        auto bits = intBits(value);
        if (!bits)
            return false;
        // The range is not checked: 70000 written as UInt16 keeps its low 16 bits and goes out as
        // 4464.
        writeInt(w, width, *bits);
        return true;
    }
    std::uint16_t elem = static_cast<std::uint16_t>(dataType & ~dt::Array);
    if ((dataType & dt::Array) && intWidth(elem)) {
        auto* a = std::get_if<std::vector<std::int64_t>>(&value);
        if (!a)
            return false;
        w.u32(static_cast<std::uint32_t>(a->size()));
        for (auto e : *a)
            writeInt(w, intWidth(elem), static_cast<std::uint64_t>(e));
        return true;
    }
    return false;
}

void DeviceInfo::encode(ByteWriter& w) const
{
    w.u16(standardVersion).u32(vendorExtensionId).u16(vendorExtensionVersion).str(vendorExtensionDesc);
    w.u16(functionalMode).u16Array(operationsSupported).u16Array(eventsSupported);
    w.u16Array(devicePropertiesSupported).u16Array(captureFormats).u16Array(imageFormats);
    w.str(manufacturer).str(model).str(deviceVersion).str(serialNumber);
}

// The smallest dataset that decodes is 35 bytes: 10 bytes of integers, five empty arrays of 4
// bytes and five empty strings of 1 byte.
std::optional<DeviceInfo> DeviceInfo::decode(std::span<const std::uint8_t> data)
{
    ByteReader r(data);
    DeviceInfo d;
    d.standardVersion = r.u16();
    d.vendorExtensionId = r.u32();
    d.vendorExtensionVersion = r.u16();
    d.vendorExtensionDesc = r.str();
    d.functionalMode = r.u16();
    d.operationsSupported = r.u16Array();
    d.eventsSupported = r.u16Array();
    d.devicePropertiesSupported = r.u16Array();
    d.captureFormats = r.u16Array();
    d.imageFormats = r.u16Array();
    d.manufacturer = r.str();
    d.model = r.str();
    d.deviceVersion = r.str();
    d.serialNumber = r.str();
    // One test is enough for all the fields, because after a failed read the later ones yield
    // zeros or empty values and the failure stays set. Bytes after the last field are ignored.
    if (!r.ok())
        return std::nullopt;
    return d;
}

void StorageInfo::encode(ByteWriter& w) const
{
    w.u16(storageType).u16(filesystemType).u16(accessCapability).u64(maxCapacity).u64(freeSpaceInBytes);
    w.u32(freeSpaceInImages).str(storageDescription).str(volumeLabel);
}

// Needs at least 28 bytes: 26 for the integers and 1 for each of the two strings.
std::optional<StorageInfo> StorageInfo::decode(std::span<const std::uint8_t> data)
{
    ByteReader r(data);
    StorageInfo s;
    s.storageType = r.u16();
    s.filesystemType = r.u16();
    s.accessCapability = r.u16();
    s.maxCapacity = r.u64();
    s.freeSpaceInBytes = r.u64();
    s.freeSpaceInImages = r.u32();
    s.storageDescription = r.str();
    s.volumeLabel = r.str();
    if (!r.ok())
        return std::nullopt;
    return s;
}

void ObjectInfo::encode(ByteWriter& w) const
{
    w.u32(storageId).u16(objectFormat).u16(protectionStatus).u32(objectCompressedSize);
    w.u16(thumbFormat).u32(thumbCompressedSize).u32(thumbPixWidth).u32(thumbPixHeight);
    w.u32(imagePixWidth).u32(imagePixHeight).u32(imageBitDepth).u32(parentObject);
    w.u16(associationType).u32(associationDesc).u32(sequenceNumber);
    w.str(filename).str(captureDate).str(modificationDate).str(keywords);
}

// Needs at least 56 bytes: 52 for the integers and 1 for each of the four strings.
std::optional<ObjectInfo> ObjectInfo::decode(std::span<const std::uint8_t> data)
{
    ByteReader r(data);
    ObjectInfo o;
    o.storageId = r.u32();
    o.objectFormat = r.u16();
    o.protectionStatus = r.u16();
    o.objectCompressedSize = r.u32();
    o.thumbFormat = r.u16();
    o.thumbCompressedSize = r.u32();
    o.thumbPixWidth = r.u32();
    o.thumbPixHeight = r.u32();
    o.imagePixWidth = r.u32();
    o.imagePixHeight = r.u32();
    o.imageBitDepth = r.u32();
    o.parentObject = r.u32();
    o.associationType = r.u16();
    o.associationDesc = r.u32();
    o.sequenceNumber = r.u32();
    o.filename = r.str();
    o.captureDate = r.str();
    o.modificationDate = r.str();
    o.keywords = r.str();
    if (!r.ok())
        return std::nullopt;
    return o;
}

// The values carry no type of their own on the wire, so dataType has to be written before them and
// must be the type they are meant to have.
void DevicePropDesc::encode(ByteWriter& w) const
{
    w.u16(propertyCode).u16(dataType).u8(getSet);
    writeValueOrZero(w, dataType, factoryDefault);
    writeValueOrZero(w, dataType, current);
    // The flag tells the decoder what follows: three values for Range, a count and values for
    // Enumeration, and nothing for any other flag.
    w.u8(form);
    if (form == Range) {
        writeValueOrZero(w, dataType, minimum);
        writeValueOrZero(w, dataType, maximum);
        writeValueOrZero(w, dataType, step);
    } else if (form == Enumeration) {
        // The count is a u16: a longer list is cut to what it can announce.
        std::size_t n = enumeration.size() > 0xFFFF ? 0xFFFF : enumeration.size();
        w.u16(static_cast<std::uint16_t>(n));
        for (std::size_t i = 0; i < n; ++i)
            writeValueOrZero(w, dataType, enumeration[i]);
    }
}

std::optional<DevicePropDesc> DevicePropDesc::decode(std::span<const std::uint8_t> data)
{
    ByteReader r(data);
    DevicePropDesc d;
    d.propertyCode = r.u16();
    d.dataType = r.u16();
    d.getSet = r.u8();
    // Stops here because the data type just read steers the reads that follow.
    if (!r.ok())
        return std::nullopt;
    // Each value is read only if the one before it succeeded, so testing the last one covers the
    // whole chain.
    auto factory = readValue(r, d.dataType);
    auto current = factory ? readValue(r, d.dataType) : std::nullopt;
    if (!current)
        return std::nullopt;
    d.factoryDefault = *factory;
    d.current = *current;
    std::uint8_t form = r.u8();
    if (!r.ok())
        return std::nullopt;
    if (form == Range) {
        // The order on the wire is minimum, maximum, step, and a missing one rejects the whole
        // description.
        auto mn = readValue(r, d.dataType);
        auto mx = mn ? readValue(r, d.dataType) : std::nullopt;
        auto st = mx ? readValue(r, d.dataType) : std::nullopt;
        if (!st)
            return std::nullopt;
        d.minimum = *mn;
        d.maximum = *mx;
        d.step = *st;
    } else if (form == Enumeration) {
        std::uint16_t count = r.u16();
        // Every value takes at least one byte: a count beyond the bytes left is refused before reserving.
        if (!r.needElements(count, 1))
            return std::nullopt;
        // The count is at most 65535 and no larger than the number of bytes left, which bounds
        // this allocation.
        d.enumeration.reserve(count);
        // The check above allows for one byte per value, so wider types can still run short here:
        // 3 UInt16 values with 5 bytes left pass it, and the third read fails.
        for (std::uint16_t i = 0; i < count; ++i) {
            auto v = readValue(r, d.dataType);
            if (!v)
                return std::nullopt;
            d.enumeration.push_back(std::move(*v));
        }
    }
    // Another form flag carries nothing this reader knows; it is passed on for the caller to judge.
    d.form = static_cast<Form>(form);
    return d;
}

}  // namespace ptp
