// The operations the simulated camera serves, one handler each. All run under the camera's lock.
#include <algorithm>

#include "Camera.h"
#include "Replies.h"
#include "camsim/ImageFactory.h"
#include "camsim/VendorCodes.h"
#include "ptp/ByteReader.h"
#include "ptp/ByteWriter.h"
#include "ptp/Codes.h"

namespace camsim {
namespace {

namespace rc = ptp::rc;

constexpr std::uint16_t kNoValidObjectInfo = 0x2015;
constexpr std::uint16_t kBlobOfAnotherFormat = 0x2003;
// The camera's error status that tells the host why it refused the last operation: 2 for a blob of another format.
constexpr std::uint64_t kStatusBlobOfAnotherFormat = 2;
constexpr std::uint64_t kCardReady = 1;  // media status of a card ready to record

// A parameter the host left out reads as 0, so handlers cannot tell it from a 0 that was sent:
// GetDevicePropValue with one parameter asks for index 0.
std::uint32_t param(const ptp::Transaction& op, std::size_t i) { return i < op.params.size() ? op.params[i] : 0; }

using reply::fail;
using reply::ok;
using reply::withData;
// Works for whatever type has an encode method taking a ByteWriter, which is how device info,
// storage info, object info and property descriptions share it.
template <typename Dataset>
std::vector<std::uint8_t> encoded(const Dataset& d)
{
    ptp::ByteWriter w;
    d.encode(w);
    return w.take();
}

// Used for the list in deviceInfo only. What is served is decided by the switch in dispatch, so a
// new operation needs an entry in both places.
const std::vector<std::uint16_t> kOperations = {ptp::op::GetDeviceInfo,
                                                ptp::op::OpenSession,
                                                ptp::op::CloseSession,
                                                ptp::op::GetStorageIDs,
                                                ptp::op::GetStorageInfo,
                                                ptp::op::GetNumObjects,
                                                ptp::op::GetObjectHandles,
                                                ptp::op::GetObjectInfo,
                                                ptp::op::GetObject,
                                                ptp::op::GetThumb,
                                                ptp::op::DeleteObject,
                                                ptp::op::SendObjectInfo,
                                                ptp::op::SendObject,
                                                ptp::op::InitiateCapture,
                                                ptp::op::GetDevicePropDesc,
                                                ptp::op::GetDevicePropValue,
                                                ptp::op::SetDevicePropValue,
                                                ptp::op::ResetDevicePropValue,
                                                ptp::op::GetPartialObject,
                                                vop::SendObjectInfo,
                                                vop::SendObjectData,
                                                vop::LiveViewFrame,
                                                vop::EchoStore,
                                                vop::EchoFetch};

}  // namespace

// Picks the handler by operation code alone. Whether a session is open, or which connection owns
// it, is not looked at here; the connection is passed on to openSession only.
Reply Camera::dispatch(ConnectionId connection, const ptp::Transaction& op, std::span<const std::uint8_t> hostData,
                       bool hostDataDropped, Outbox& out)
{
    switch (op.code) {
    case ptp::op::GetDeviceInfo: return deviceInfo();
    case ptp::op::OpenSession: return openSession(connection, op, out);
    case ptp::op::CloseSession: return closeSession(out);
    case ptp::op::GetStorageIDs: return withData(ptp::ByteWriter().u32Array({kStorageId}).take());
    case ptp::op::GetStorageInfo: return storageInfo(param(op, 0));
    case ptp::op::GetNumObjects: return objectHandlesReply(op, true);
    case ptp::op::GetObjectHandles: return objectHandlesReply(op, false);
    case ptp::op::GetObjectInfo: return objectInfo(param(op, 0));
    case ptp::op::GetObject:
    case ptp::op::GetPartialObject: return objectData(op);
    case ptp::op::GetThumb: return thumb(param(op, 0));
    case ptp::op::DeleteObject: return deleteObject(param(op, 0), out);
    case ptp::op::InitiateCapture: return initiateCapture(out);
    case ptp::op::GetDevicePropDesc: return propDesc(static_cast<std::uint16_t>(param(op, 0)));
    // A second parameter names one value of an indexed property.
    case ptp::op::GetDevicePropValue: return propValue(static_cast<std::uint16_t>(param(op, 0)), param(op, 1));
    case ptp::op::SetDevicePropValue:
        // When the host's data was dropped, hostData does not hold what was sent, so the write is
        // refused before a value can change.
        if (hostDataDropped)
            return fail(rc::InvalidDevicePropFormat);
        return setPropValue(static_cast<std::uint16_t>(param(op, 0)), param(op, 1), hostData, out);
    case ptp::op::ResetDevicePropValue: return resetPropValue(static_cast<std::uint16_t>(param(op, 0)), out);
    case ptp::op::SendObjectInfo:
    case vop::SendObjectInfo:
        // Both operations share one handler, which gets the code to tell the standard upload from
        // the vendor's.
        if (hostDataDropped)
            return fail(rc::GeneralError);
        return sendObjectInfo(op.code, hostData);
    case ptp::op::SendObject:
    // Dropped data is passed on here instead of being refused at once, because sendObject must
    // still use up the pending object info.
    case vop::SendObjectData: return sendObject(op.code, hostData, hostDataDropped);
    case vop::LiveViewFrame: return liveViewFrame();
    case vop::EchoStore:
        // Refused before the assignment, so the bytes of the last complete store stay available to
        // EchoFetch.
        if (hostDataDropped)
            return fail(rc::GeneralError);
        m_echo.assign(hostData.begin(), hostData.end());
        return ok(op.params);
    case vop::EchoFetch: return withData(m_echo, op.params);
    default: return fail(rc::OperationNotSupported);
    }
}

Reply Camera::deviceInfo() const
{
    ptp::DeviceInfo d;
    d.standardVersion = 100;
    d.vendorExtensionId = 0x00004B56;
    d.vendorExtensionVersion = 100;
    d.vendorExtensionDesc = "KORVALUX PTP Extensions";
    // The model decides whether the live-view operation is listed, and an option whether
    // InitiateCapture is. This affects the listing only: dispatch has a case for both regardless.
    for (std::uint16_t code : kOperations)
        if (listsOperation(code) && (m_options.listsCapture || code != ptp::op::InitiateCapture))
            d.operationsSupported.push_back(code);
    d.eventsSupported = {ptp::ev::ObjectAdded, ptp::ev::ObjectRemoved, ptp::ev::CaptureComplete};
    for (std::uint16_t code : m_props.codes())
        if (listsProperty(code))
            d.devicePropertiesSupported.push_back(code);
    d.captureFormats = {ptp::fmt::ExifJpeg};
    d.imageFormats = {ptp::fmt::ExifJpeg, ptp::fmt::Undefined};
    d.manufacturer = "KORVALUX";
    d.model = m_options.model;
    d.deviceVersion = m_options.deviceVersion;
    d.serialNumber = m_options.serial;
    return withData(encoded(d));
}

Reply Camera::openSession(ConnectionId connection, const ptp::Transaction& op, Outbox& out)
{
    const std::uint32_t id = param(op, 0);
    if (id == 0)
        return fail(rc::InvalidParameter);
    // One session exists at a time for all connections, so a second open is refused even when it
    // comes from the owner. The refusal carries the id of the session that is open.
    if (m_sessionOwner) {
        Reply busy = fail(rc::SessionAlreadyOpen);
        busy.params = {m_sessionId};
        return busy;
    }
    m_sessionOwner = connection;
    m_sessionId = id;
    m_lastTransaction = op.transactionId;
    out.lines.push_back("session-open");
    return ok();
}

Reply Camera::closeSession(Outbox& out)
{
    closeSessionLocked(out);
    return ok();
}

Reply Camera::storageInfo(std::uint32_t storage) const
{
    if (storage != kStorageId)
        return fail(rc::InvalidStorageID);
    ptp::StorageInfo s;
    s.storageType = 0x0004;     // removable RAM
    s.filesystemType = 0x0002;  // generic hierarchical
    s.accessCapability = 0x0000;
    s.maxCapacity = 32ull << 30;
    // Counts the full image size of every stored object, live-view frames included.
    std::uint64_t used = 0;
    for (auto h : m_objects.handles())
        used += m_objects.find(h)->image->size();
    // The sizes are unsigned, so a plain subtraction would wrap to a huge number once the objects
    // outgrow the capacity; 0 is reported instead.
    s.freeSpaceInBytes = s.maxCapacity > used ? s.maxCapacity - used : 0;
    s.freeSpaceInImages = freeFrames();
    s.storageDescription = "Tether buffer";
    return withData(encoded(s));
}

// Serves both the count and the list, so the two agree for the same filter. The parameters are
// storage, format and parent, in that order.
Reply Camera::objectHandlesReply(const ptp::Transaction& op, bool countOnly) const
{
    const std::uint32_t storage = param(op, 0), parent = param(op, 2);
    if (storage != 0xFFFFFFFF && storage != kStorageId)
        return fail(rc::InvalidStorageID);
    std::vector<std::uint32_t> handles;
    // Every object lies in the root: asking for the contents of another association gives none.
    if (parent == 0 || parent == 0xFFFFFFFF)
        handles = m_objects.handles(static_cast<std::uint16_t>(param(op, 1)));
    if (countOnly)
        return ok({static_cast<std::uint32_t>(handles.size())});
    return withData(ptp::ByteWriter().u32Array(handles).take());
}

Reply Camera::objectInfo(std::uint32_t handle) const
{
    // The settings have no entry in the object store, so their info is built here. The size comes
    // from the same settingsBlob call that objectData uses for the contents.
    if (handle == kSettingsHandle) {
        ptp::ObjectInfo o;
        o.storageId = kStorageId;
        o.objectFormat = kSettingsFormat;
        o.objectCompressedSize = static_cast<std::uint32_t>(m_props.settingsBlob().size());
        return withData(encoded(o));
    }
    const StoredObject* o = m_objects.find(handle);
    if (!o)
        return fail(rc::InvalidObjectHandle);
    ptp::ObjectInfo info = o->info();
    // While pictures are being written, their size is given as 0. Live-view frames keep their real
    // size, as they are told apart by the bit in their handle.
    if (m_writingPictures && !(handle & kLiveViewHandleBit))
        info.objectCompressedSize = 0;
    return withData(encoded(info));
}

// Serves whole and partial reads alike: a whole read is the range from 0 to the full size. Only a
// partial read returns a parameter, the number of bytes actually sent.
Reply Camera::objectData(const ptp::Transaction& op) const
{
    const std::uint32_t handle = param(op, 0);
    // Stays null for the settings, which is how the end of the method chooses between the blob and
    // an image. For an image, the shared pointer keeps the bytes alive even if the object is
    // removed from the store before they are sent.
    std::shared_ptr<const GeneratedImage> image;
    std::vector<std::uint8_t> blob;
    std::uint64_t size = 0;
    if (handle == kSettingsHandle) {
        blob = m_props.settingsBlob();
        size = blob.size();
    } else {
        const StoredObject* o = m_objects.find(handle);
        if (!o)
            return fail(rc::InvalidObjectHandle);
        image = o->image;
        size = image->size();
        // The same counter liveViewFrame raises, so it covers frames read by either path.
        if (handle & kLiveViewHandleBit)
            ++m_framesServed;
    }
    std::uint64_t offset = 0, length = size;
    if (op.code == ptp::op::GetPartialObject) {
        offset = param(op, 1);
        // Must come before the subtraction below, which would wrap for an offset past the end.
        // With 1000 bytes, offset 900 and length 200 give 100 bytes, offset 1000 gives none, and
        // offset 1001 is refused.
        if (offset > size)
            return fail(rc::InvalidParameter);
        length = std::min<std::uint64_t>(param(op, 2), size - offset);
    }
    std::vector<std::uint32_t> params;
    if (op.code == ptp::op::GetPartialObject)
        params.push_back(static_cast<std::uint32_t>(length));
    if (!image) {
        std::vector<std::uint8_t> part(blob.begin() + static_cast<std::ptrdiff_t>(offset),
                                       blob.begin() + static_cast<std::ptrdiff_t>(offset + length));
        return withData(std::move(part), std::move(params));
    }
    Reply r = ok(std::move(params));
    // Hands over the image with a range instead of copying the bytes, unlike the settings above.
    r.data = DataOut::range(std::move(image), offset, length);
    return r;
}

Reply Camera::thumb(std::uint32_t handle) const
{
    if (handle == kSettingsHandle)
        return fail(rc::NoThumbnailPresent);
    const StoredObject* o = m_objects.find(handle);
    if (!o)
        return fail(rc::InvalidObjectHandle);
    return withData(o->image->thumbnail());
}

Reply Camera::deleteObject(std::uint32_t handle, Outbox& out)
{
    std::vector<std::uint32_t> gone;
    // This handle stands for all objects, live-view frames included. The handles are collected
    // before the first removal, and an empty store still gives OK.
    if (handle == 0xFFFFFFFF) {
        gone = m_objects.handles();
    } else {
        if (handle == kSettingsHandle || !m_objects.find(handle))
            return fail(rc::InvalidObjectHandle);
        // A single handle goes through the same loop as the full list, so both cases report a line
        // and an event for each object.
        gone.push_back(handle);
    }
    for (auto h : gone) {
        m_objects.remove(h);
        out.lines.push_back("object-deleted " + std::to_string(h));
        out.events.push_back({ptp::ev::ObjectRemoved, 0xFFFFFFFF, {h}});
    }
    // Called once after the loop, when all the removals are done, however many objects went.
    objectsChanged();
    return ok();
}

Reply Camera::propDesc(std::uint16_t code)
{
    // Looked up before the property itself, so a requested failure also answers for a code the
    // camera does not have. Descriptions and values draw on the same count: a refused description
    // leaves one refusal fewer for the value.
    if (auto failure = injectedReadFailure(code))
        return fail(*failure);
    const ptp::DevicePropDesc* d = m_props.find(code);
    if (!d)
        return fail(rc::DevicePropNotSupported);
    return withData(encoded(*d));
}

Reply Camera::propValue(std::uint16_t code, std::uint32_t index)
{
    // Answered ahead of the injected failures, so this read is neither refused by them nor uses
    // one up.
    if (code == prop::ChangedList && index == 0)
        return withData(m_props.drainChanged());
    if (auto failure = injectedReadFailure(code))
        return fail(*failure);
    // Tells a wrong index of a known property (InvalidParameter) from a property that does not
    // exist (DevicePropNotSupported).
    if (!m_props.hasIndex(code, index))
        return fail(m_props.find(code) ? rc::InvalidParameter : rc::DevicePropNotSupported);
    auto v = m_props.encodedValue(code, index);
    if (!v)
        return fail(rc::DevicePropNotSupported);
    return withData(std::move(*v));
}

// Looking up a failure also uses it up, so call it once per request. With 2 remaining, two reads
// are refused and the entry is erased with the second.
std::optional<std::uint16_t> Camera::injectedReadFailure(std::uint16_t code)
{
    auto injected = m_readFailures.find(code);
    if (injected == m_readFailures.end())
        return std::nullopt;
    const std::uint16_t response = injected->second.response;
    if (--injected->second.remaining <= 0)
        m_readFailures.erase(injected);
    return response;
}

// Works in a fixed order: refusals that depend on the camera's state, then the store's own check
// and change of the value, then whatever the new value sets off. A write the store refuses
// therefore has no further effect.
Reply Camera::setPropValue(std::uint16_t code, std::uint32_t index, std::span<const std::uint8_t> data, Outbox&)
{
    // Writes that start something are refused before the value changes when the camera cannot start it.
    if (code == prop::RawConvert) {
        if (!m_rawHeld)
            return fail(rc::GeneralError);  // nothing uploaded to develop
        if (m_converting)
            return fail(rc::DeviceBusy);
    }
    const std::uint16_t result = m_props.setFromHost(code, data, index);
    if (result != rc::OK)
        return fail(result);
    // For this command the index is the card slot. It has to be handled before the return below,
    // which ends every indexed write.
    if (code == prop::CardCommand && index != 0 && changedWord(*m_props.value(code, index)) == 1)
        cardFormatted(index);
    if (index != 0)
        return ok();
    // Raw properties count as 0 here without their value being read, so the cases below can
    // compare numbers only for the others.
    const std::uint32_t written = PropertyStore::isRaw(code) ? 0 : changedWord(*m_props.value(code));
    switch (code) {
    case prop::ReleaseMode:
    // Both properties fill the same member, so the later write replaces the earlier one, and the
    // flag records which of them it was.
    case prop::ReleaseModeEx: m_release = Release{code == prop::ReleaseModeEx, written}; break;
    case prop::RawConvert: return startRawConversion();
    case prop::LensZoomOperation: lensZoomOperationWritten(); break;
    case prop::PowerOff:
        // Only the value 1 turns the camera off; other accepted values are just stored. The
        // shutdown hangs on afterResponse, because doing it here would take the link down before
        // the host got its answer.
        if (written == 1) {
            Reply r = ok();
            // The camera answers, then turns itself off: the link goes down from the camera's side.
            r.afterResponse = [this] { m_scheduler.after(std::chrono::milliseconds(0), [this] { powerOff(); }); };
            return r;
        }
        break;
    case prop::LiveViewState:
        // The state is already 0 at this point, and the remaining frames go with it, so that a
        // later start cannot hand out a picture from before the stop.
        if (written == 0)
            dropLiveViewFramesLocked();
        break;
    default: break;
    }
    return ok();
}

// The card's capacity is its whole size again: free megabytes the total, and the remaining pictures and movie
// seconds at the rates of the factory card.
void Camera::cardFormatted(std::uint32_t slot)
{
    const ptp::DevicePropDesc* d = m_props.find(prop::MediaCapacity);
    const auto capacity = m_props.value(prop::MediaCapacity, slot);
    const auto* now = capacity ? std::get_if<std::vector<std::int64_t>>(&*capacity) : nullptr;
    const auto* factory = d ? std::get_if<std::vector<std::int64_t>>(&d->factoryDefault) : nullptr;
    // Guards the indexing and the division below. If a check fails, capacity and media status both
    // stay as they were, while the host's write still succeeds.
    if (!now || !factory || now->size() != 4 || factory->size() != 4 || (*factory)[2] <= 0)
        return;
    const std::int64_t total = (*now)[3];
    // Multiplies before dividing, as integer division first would lose the fraction. If the
    // factory card has 1000 pictures, 3600 seconds and 50000 MB free, a card of 25000 MB in total
    // gets 500 pictures, 1800 seconds and 25000 MB free.
    const std::vector<std::int64_t> empty = {(*factory)[0] * total / (*factory)[2],
                                             (*factory)[1] * total / (*factory)[2], total, total};
    m_props.setLocal(prop::MediaCapacity, empty, nullptr, slot);
    m_props.setLocal(prop::MediaStatus, std::uint64_t{kCardReady}, nullptr, slot);
}

Reply Camera::resetPropValue(std::uint16_t code, Outbox&)
{
    const ptp::DevicePropDesc* d = m_props.find(code);
    if (!d)
        return fail(rc::DevicePropNotSupported);
    // A property the host may not write cannot be reset by it either.
    if (!d->getSet)
        return fail(rc::AccessDenied);
    // Sets the value in the store directly, without passing through setPropValue and what it does
    // after a write.
    m_props.setLocal(code, d->factoryDefault);
    return ok();
}

// The vendor operation hands its info to uploadInfo whatever the format. The standard one takes
// only the settings format and remembers format and size for the SendObject that must follow.
Reply Camera::sendObjectInfo(std::uint16_t operation, std::span<const std::uint8_t> data)
{
    auto info = ptp::ObjectInfo::decode(data);
    if (!info)
        return fail(rc::InvalidParameter);
    if (operation == vop::SendObjectInfo)
        return uploadInfo(*info);
    if (info->objectFormat != kSettingsFormat)
        return fail(rc::StoreReadOnly);  // the tether buffer takes no files
    // A second info before the data replaces the first, so only the latest size counts.
    m_pendingObject = PendingUpload{info->objectFormat, info->objectCompressedSize};
    // The parameters are the storage, the parent (0, the root) and the handle under which the
    // settings can be read back.
    return ok({kStorageId, 0, kSettingsHandle});
}

Reply Camera::sendObject(std::uint16_t operation, std::span<const std::uint8_t> data, bool dropped)
{
    if (operation == vop::SendObjectData)
        return uploadData(data, dropped);
    if (!m_pendingObject)
        return fail(kNoValidObjectInfo);
    const PendingUpload upload = *m_pendingObject;
    // Cleared before the data is checked, so each info is good for one attempt. If 100 bytes were
    // announced and 90 arrive, the answer is IncompleteTransfer, and another SendObject without a
    // new info gets kNoValidObjectInfo.
    m_pendingObject.reset();
    if (dropped || data.size() != upload.size)
        return fail(rc::IncompleteTransfer);
    // Reached only when the announced size was 0 too; the transfer succeeds and the settings stay
    // untouched.
    if (data.empty())
        return ok();
    // A blob of another format is refused as such; one of this format that does not apply as a damaged one.
    if (!PropertyStore::isSettingsBlob(data)) {
        m_props.setLocal(prop::Status, kStatusBlobOfAnotherFormat);
        return fail(kBlobOfAnotherFormat);
    }
    return m_props.restoreSettings(data) ? ok() : fail(rc::GeneralError);
}

}  // namespace camsim
