/*
 * Implements the module's calls on top of a transport and per-connection PTP sessions. enumDevice
 * fills the registry with device handles; open turns one into a numbered session handle, which
 * later calls pass to withSession. From there run performs one transaction and turns the camera's
 * response code into a return value, while readDataset and readDecoded add receiving and decoding.
 * Failures are recorded per thread, per connection and, for a null handle, per module, which is
 * where lastError looks. Connections are shared pointers in a map whose mutex is held for lookups
 * and changes, not during a transaction.
 */
#include "engine/Module.h"

#include <algorithm>
#include <cstring>
#include <pthread.h>

#include "engine/RecordFill.h"
#include "ktl/KTLErrors.h"
#include "ptp/ByteReader.h"
#include "ptp/ByteWriter.h"
#include "ptp/Codes.h"

namespace ktl {

namespace {

constexpr std::uint64_t kDatasetLimit = 16u << 20;  // the most any dataset may take
constexpr unsigned kOpenTimeoutMs = 10000;
// PTP reserves session id 0, so the fixed id has to be nonzero.
constexpr std::uint32_t kSessionId = 1;

// The last failure on this thread, so that KTL_GetLastError right after a failed call reports that call even
// when another thread fails on the same session in between. Held in POSIX thread-specific data rather than a
// thread_local: the module is loaded with dlopen, and its dynamic TLS trips the leak checker.
struct ThreadError {
    // One slot per thread: a later failure on another handle replaces it, and lastError then falls
    // back to the value kept on the connection.
    const void* handle = nullptr;
    int error = 0;
};

pthread_key_t threadErrorKey()
{
    // A static local is initialised once even when threads race here, so all of them share one
    // key; its destructor frees a thread's record when that thread exits.
    static pthread_key_t key = [] {
        pthread_key_t k;
        pthread_key_create(&k, [](void* p) { delete static_cast<ThreadError*>(p); });
        return k;
    }();
    return key;
}

ThreadError* threadError(bool create)
{
    auto* e = static_cast<ThreadError*>(pthread_getspecific(threadErrorKey()));
    if (!e && create) {
        e = new ThreadError;
        pthread_setspecific(threadErrorKey(), e);
    }
    return e;
}

// Relies on the PTP type codes for 8, 16 and 32 bits being consecutive; 64-bit types, arrays and
// strings fall outside.
bool isIntegerType(std::uint32_t t) { return t >= ptp::dt::Int8 && t <= ptp::dt::UInt32; }

unsigned widthOf(std::uint32_t t)
{
    switch (t) {
    case ptp::dt::Int8:
    case ptp::dt::UInt8: return 1;
    case ptp::dt::Int16:
    case ptp::dt::UInt16: return 2;
    // Int32 and UInt32 land here, so callers must rule out other types first, as getPropValue does
    // with isIntegerType.
    default: return 4;
    }
}

// The matching type of another width with the same signedness (a camera that sends a value narrower or wider
// than asked for).
std::uint16_t typeOfWidth(std::uint32_t requested, std::size_t width)
{
    // In PTP the signed integer codes are odd and the unsigned ones even. Asked for Int16 with a
    // width of 4, this gives Int32; a width of 3 gives 0, meaning no such type.
    bool isSigned = requested % 2 == 1;
    switch (width) {
    case 1: return isSigned ? ptp::dt::Int8 : ptp::dt::UInt8;
    case 2: return isSigned ? ptp::dt::Int16 : ptp::dt::UInt16;
    case 4: return isSigned ? ptp::dt::Int32 : ptp::dt::UInt32;
    case 8: return isSigned ? ptp::dt::Int64 : ptp::dt::UInt64;
    default: return 0;
    }
}

}  // namespace

Module::Module(std::unique_ptr<Transport> transport) : m_transport(std::move(transport)) {}

Module::LinkPtr Module::find(const void* handle) const
{
    // The returned shared pointer keeps the connection alive after the lock is released, even if
    // close or exit drops it from the map meanwhile.
    std::lock_guard lock(m_linksMutex);
    auto it = m_links.find(handle);
    return it == m_links.end() ? nullptr : it->second;
}

int Module::fail(const void* handle, int err)
{
    if (err == KTL_ERR_NONE)
        err = KTL_ERR_INTERNAL;  // a failure is never reported as 0
    if (ThreadError* e = threadError(true))
        *e = ThreadError{handle, err};
    // Calls without a session report under the null handle, and this copy lets another thread read
    // that error too.
    if (!handle)
        m_moduleError = err;
    return err;
}

int Module::failOn(const void* handle, OpenLink* link, int err)
{
    err = fail(handle, err);
    if (link)
        link->lastError = err;
    return err;
}

// Common path of the session calls: look up the connection, run f without holding the map lock,
// record a failure. Arguments rejected before this point reach only the thread's record, not the
// connection's lastError.
template <class F>
int Module::withSession(const void* handle, F&& f)
{
    LinkPtr link = find(handle);
    if (!link)
        return fail(handle, KTL_ERR_INVALID_HANDLE);
    int err = f(*link);
    return err ? failOn(handle, link.get(), err) : KTL_ERR_NONE;
}

int Module::lastError(const void* handle) const
{
    // This thread's own record wins over the shared values. A success clears none of them, so the
    // result is meaningful only right after a failed call.
    if (const ThreadError* e = threadError(false); e && e->handle == handle)
        return e->error;
    if (!handle)
        return m_moduleError;
    LinkPtr link = find(handle);
    return link ? link->lastError.load() : KTL_ERR_INVALID_HANDLE;
}

// Runs one operation to its response. out is the data phase to send and in takes the one received;
// either may be null. The result is 0 for a PTP OK, a module error if the exchange failed, else
// the camera's response code itself: DeviceBusy, 0x2019, comes back as 0x2019.
int Module::run(OpenLink& link, std::uint16_t code, std::vector<std::uint32_t> params, unsigned timeoutMs, DataSink* in,
                std::span<const std::uint8_t>* out, Reply* replyOut)
{
    Reply reply;
    int err = link.session.transact(Operation{code, std::move(params)}, out, in, reply, Deadline::afterMs(timeoutMs));
    // Copied before the error check, so vendorOperation can see from reply.arrived whether a
    // response came despite a failure.
    if (replyOut)
        *replyOut = reply;
    if (err)
        return err;
    if (reply.code == ptp::rc::OK)
        return KTL_ERR_NONE;
    // A response code below the PTP range would read as success or as one of the module's own numbers.
    return reply.code < ptp::rc::Undefined ? static_cast<int>(KTL_ERR_PROTOCOL) : static_cast<int>(reply.code);
}

int Module::readDataset(OpenLink& link, std::uint16_t code, std::vector<std::uint32_t> params, unsigned timeoutMs,
                        std::vector<std::uint8_t>& data)
{
    // The sink clears data first and stops storing at 16 MiB, so a device that announces or sends
    // more cannot make the vector grow further.
    DataSink sink = DataSink::intoVector(data, kDatasetLimit);
    int err = run(link, code, std::move(params), timeoutMs, &sink);
    if (err == KTL_ERR_NONE && sink.overflowed())
        return KTL_ERR_BUFFER_TOO_SMALL;
    return err;
}

// Reads a dataset, decodes it and hands it to fill; a dataset that does not decode breaks the protocol.
template <class Dataset, class Fill>
int Module::readDecoded(OpenLink& link, std::uint16_t code, std::vector<std::uint32_t> params, unsigned timeoutMs,
                        Fill&& fill)
{
    std::vector<std::uint8_t> data;
    if (int err = readDataset(link, code, std::move(params), timeoutMs, data))
        return err;
    auto decoded = Dataset::decode(data);
    if (!decoded)
        return KTL_ERR_PROTOCOL;
    // fill runs only after a complete decode, so on an error the caller's structure keeps its old
    // contents.
    fill(*decoded);
    return KTL_ERR_NONE;
}

int Module::init(const char* profile)
{
    if (profile)
        return fail(nullptr, KTL_ERR_INVALID_ARGUMENT);  // this module reads no profile
    return KTL_ERR_NONE;
}

int Module::exit()
{
    // Called once per SDK instance; only the first call finds connections left open.
    std::map<const void*, LinkPtr> links;
    {
        std::lock_guard lock(m_linksMutex);
        // Taking the map's contents under the lock and shutting down outside it keeps other
        // threads from waiting on the shutdowns; a call still running holds its own shared
        // pointer.
        links.swap(m_links);
    }
    for (auto& [handle, link] : links)
        link->session.shutdown();
    return KTL_ERR_NONE;
}

// Returns the number of devices written, or -1 with the reason left for lastError(nullptr).
// Devices beyond room are dropped without notice, so a result equal to room may mean there are
// more.
int Module::enumDevice(void* desc, unsigned descSize, const void** devices, bool* valid, int room, unsigned timeoutMs)
{
    if (!desc || descSize < sizeof(_KTL_ENUM_PARAM) || room < 0 || (room > 0 && !devices)) {
        fail(nullptr, KTL_ERR_INVALID_ARGUMENT);
        return -1;
    }
    _KTL_ENUM_PARAM param;
    std::memcpy(&param, desc, sizeof param);
    EnumRequest request;
    request.vendorId = param.dwUsbVendorID;
    request.productId = param.dwUsbProductID;
    request.productId2 = param.dwUsbProductID2;
    request.modelFilter.assign(param.szModelName, strnlen(param.szModelName, sizeof param.szModelName));
    request.networkBits = param.dwNetworkInterface & (KTL_NETWORK_BY_DETECTION | KTL_NETWORK_BY_ADDRESS);
    if (request.networkBits & KTL_NETWORK_BY_ADDRESS) {
        if (!param.pszNetworkAddress) {
            fail(nullptr, KTL_ERR_INVALID_ARGUMENT);
            return -1;
        }
        request.address = std::string(param.pszNetworkAddress, strnlen(param.pszNetworkAddress, 256));
    }
    std::vector<const void*> found;
    if (int err = m_transport->enumerate(request, Deadline::afterMs(timeoutMs), m_registry, found)) {
        fail(nullptr, err);
        return -1;
    }
    int n = 0;
    for (const void* handle : found) {
        if (n >= room)
            break;
        if (!request.modelFilter.empty()) {
            auto identity = m_registry.find(handle);
            // A device whose model is still unknown passes the filter, since nothing shows that it
            // does not match.
            if (identity && !identity->model.empty() && identity->model != request.modelFilter)
                continue;
        }
        devices[n] = handle;
        if (valid)
            valid[n] = true;
        ++n;
    }
    return n;
}

// Best effort: a failure just leaves the model empty, and getDeviceInfo still succeeds with what
// it has. Opening and reading each get timeoutMs counted afresh, so together they can take twice
// as long.
void Module::learnUsbModel(const void* device, DeviceIdentity& identity, unsigned timeoutMs)
{
    // A USB device without a product string: ask the camera itself, outside a session.
    std::unique_ptr<Link> link;
    Deadline deadline = Deadline::afterMs(timeoutMs);
    if (m_transport->open(identity, deadline, link))
        return;
    OpenLink open(std::move(link));
    std::vector<std::uint8_t> data;
    if (readDataset(open, ptp::op::GetDeviceInfo, {}, timeoutMs, data))
        return;
    if (auto info = ptp::DeviceInfo::decode(data)) {
        identity.model = info->model;
        if (identity.serial.empty())
            identity.serial = info->serialNumber;
        // Stored in the registry as well, since identity is only the caller's copy.
        m_registry.setModel(device, identity.model, identity.serial);
    }
}

// Errors go under the null handle because a device handle has no connection entry.
int Module::getDeviceInfo(const void* device, _KTL_DEVICEINFO* info, unsigned timeoutMs)
{
    if (!info)
        return fail(nullptr, KTL_ERR_INVALID_ARGUMENT);
    auto identity = m_registry.find(device);
    if (!identity)
        return fail(nullptr, KTL_ERR_INVALID_HANDLE);
    if (identity->connectKind == 0 && identity->model.empty())
        learnUsbModel(device, *identity, timeoutMs);
    // Zeroed first, so the fields of the connection kind not in use read as empty.
    std::memset(info, 0, sizeof *info);
    info->dwConnectKind = identity->connectKind;
    if (identity->connectKind == 0) {
        copyUtf16(info->wszUsbModelName, 256, identity->model);
        copyUtf16(info->wszUsbSerialNumber, 256, identity->serial);
    } else {
        std::memcpy(info->byIPAddress, identity->ipv4, 4);
        copyText(info->szNetworkModelName, sizeof info->szNetworkModelName, identity->model);
    }
    return KTL_ERR_NONE;
}

const void* Module::open(const void* device)
{
    auto identity = m_registry.find(device);
    if (!identity) {
        fail(nullptr, KTL_ERR_INVALID_HANDLE);
        return nullptr;
    }
    std::unique_ptr<Link> link;
    // Connecting may use up the whole ten-second limit, so it happens before the map lock is taken
    // and other sessions carry on.
    if (int err = m_transport->open(*identity, Deadline::afterMs(kOpenTimeoutMs), link)) {
        fail(nullptr, err);
        return nullptr;
    }
    auto entry = std::make_shared<OpenLink>(std::move(link));
    std::lock_guard lock(m_linksMutex);
    // Handles are numbers, not addresses, so a closed handle never names a later session.
    const void* handle = reinterpret_cast<const void*>(m_nextHandle);
    m_nextHandle += 0x10;
    m_links[handle] = entry;
    return handle;
}

int Module::close(const void* session)
{
    LinkPtr link;
    {
        std::lock_guard lock(m_linksMutex);
        auto it = m_links.find(session);
        if (it != m_links.end()) {
            // Erasing under the lock means that of two racing closes just one gets the connection;
            // the other reports KTL_ERR_INVALID_HANDLE.
            link = it->second;
            m_links.erase(it);
        }
    }
    if (!link)
        return fail(session, KTL_ERR_INVALID_HANDLE);
    link->session.shutdown();  // a transaction still running elsewhere ends at once; the last holder frees it
    return KTL_ERR_NONE;
}

int Module::ptpGetDeviceInfo(const void* session, _KTL_PTP_DEVICE_INFO* info, unsigned timeoutMs)
{
    if (!info)
        return fail(session, KTL_ERR_INVALID_ARGUMENT);
    return withSession(session, [&](OpenLink& link) {
        return readDecoded<ptp::DeviceInfo>(link, ptp::op::GetDeviceInfo, {}, timeoutMs,
                                            [&](const ptp::DeviceInfo& d) { fillDeviceInfo(*info, d); });
    });
}

int Module::openSession(const void* session, unsigned timeoutMs)
{
    return withSession(session,
                       [&](OpenLink& link) { return run(link, ptp::op::OpenSession, {kSessionId}, timeoutMs); });
}

int Module::closeSession(const void* session, unsigned timeoutMs)
{
    return withSession(session, [&](OpenLink& link) { return run(link, ptp::op::CloseSession, {}, timeoutMs); });
}

int Module::setEventCallback(const void* session, KTL_PTP_EVENT_CALLBACK callback, unsigned user)
{
    if (!callback)
        return fail(session, KTL_ERR_INVALID_ARGUMENT);
    return withSession(session, [&](OpenLink& link) {
        link.session.setEventCallback(callback, user, session);
        return static_cast<int>(KTL_ERR_NONE);
    });
}

int Module::resetEventCallback(const void* session, unsigned)
{
    return withSession(session, [&](OpenLink& link) {
        link.session.resetEventCallback();
        return static_cast<int>(KTL_ERR_NONE);
    });
}

namespace {
// A u32 array dataset into the caller's array: at most room entries, count set to the number written.
int copyU32Array(const std::vector<std::uint8_t>& data, unsigned* out, unsigned* count)
{
    ptp::ByteReader r(data);
    std::vector<std::uint32_t> values = r.u32Array();
    if (!r.ok())
        return KTL_ERR_PROTOCOL;
    // *count is the room on entry and the number written on return. Given 5 values and room for 3,
    // three are copied and the count stays 3 with no error, so a shortened list cannot be told
    // from an exact fit.
    std::size_t n = std::min<std::size_t>(values.size(), *count);
    std::copy_n(values.begin(), n, out);
    *count = static_cast<unsigned>(n);
    return KTL_ERR_NONE;
}
}  // namespace

int Module::getStorageIds(const void* session, unsigned* ids, unsigned* count, unsigned timeoutMs)
{
    if (!ids || !count)
        return fail(session, KTL_ERR_INVALID_ARGUMENT);
    return withSession(session, [&](OpenLink& link) {
        std::vector<std::uint8_t> data;
        if (int err = readDataset(link, ptp::op::GetStorageIDs, {}, timeoutMs, data))
            return err;
        return copyU32Array(data, ids, count);
    });
}

int Module::getStorageInfo(const void* session, unsigned storageId, _KTL_PTP_STORAGE_INFO* info, unsigned timeoutMs)
{
    if (!info)
        return fail(session, KTL_ERR_INVALID_ARGUMENT);
    return withSession(session, [&](OpenLink& link) {
        return readDecoded<ptp::StorageInfo>(link, ptp::op::GetStorageInfo, {storageId}, timeoutMs,
                                             [&](const ptp::StorageInfo& d) { fillStorageInfo(*info, d); });
    });
}

int Module::getNumObjects(const void* session, unsigned storageId, unsigned format, unsigned* count, unsigned timeoutMs)
{
    if (!count)
        return fail(session, KTL_ERR_INVALID_ARGUMENT);
    return withSession(session, [&](OpenLink& link) {
        Reply reply;
        // The count comes back as the first response parameter and not in a data phase, hence the
        // Reply instead of a sink.
        if (int err = run(link, ptp::op::GetNumObjects, {storageId, format, 0}, timeoutMs, nullptr, nullptr, &reply))
            return err;
        // An OK without the parameter breaks the protocol. The casts give all returns in the
        // lambda the type int, as return type deduction requires.
        if (reply.params.empty())
            return static_cast<int>(KTL_ERR_PROTOCOL);
        *count = reply.params[0];
        return static_cast<int>(KTL_ERR_NONE);
    });
}

int Module::getObjectHandles(const void* session, unsigned storageId, unsigned format, unsigned* handles,
                             unsigned* count, unsigned timeoutMs)
{
    // A null array is accepted with a count of 0, where copyU32Array writes nothing through it.
    if (!count || (!handles && *count > 0))
        return fail(session, KTL_ERR_INVALID_ARGUMENT);
    return withSession(session, [&](OpenLink& link) {
        std::vector<std::uint8_t> data;
        if (int err = readDataset(link, ptp::op::GetObjectHandles, {storageId, format, 0}, timeoutMs, data))
            return err;
        return copyU32Array(data, handles, count);
    });
}

int Module::getObjectInfo(const void* session, unsigned handle, _KTL_PTP_OBJECT_INFO* info, unsigned timeoutMs)
{
    if (!info)
        return fail(session, KTL_ERR_INVALID_ARGUMENT);
    return withSession(session, [&](OpenLink& link) {
        return readDecoded<ptp::ObjectInfo>(link, ptp::op::GetObjectInfo, {handle}, timeoutMs,
                                            [&](const ptp::ObjectInfo& d) { fillObjectInfo(*info, d); });
    });
}

// size is the buffer's capacity on entry and the bytes stored on return, set after a failed
// transaction too. A 5000-byte object with size 1000 stores 1000 bytes and, if the camera answers
// OK, returns KTL_ERR_BUFFER_TOO_SMALL.
int Module::getObject(const void* session, std::uint16_t code, unsigned handle, unsigned char* buffer, unsigned* size,
                      unsigned timeoutMs)
{
    if (!size || (!buffer && *size > 0))
        return fail(session, KTL_ERR_INVALID_ARGUMENT);
    return withSession(session, [&](OpenLink& link) {
        DataSink sink = DataSink::intoBuffer(buffer, *size);
        int err = run(link, code, {handle}, timeoutMs, &sink);
        *size = static_cast<unsigned>(sink.stored());
        if (err == KTL_ERR_NONE && sink.overflowed())
            return static_cast<int>(KTL_ERR_BUFFER_TOO_SMALL);
        return err;
    });
}

int Module::deleteObject(const void* session, unsigned handle, unsigned timeoutMs)
{
    return withSession(session, [&](OpenLink& link) {
        return run(link, ptp::op::DeleteObject, {handle, 0}, timeoutMs);
    });
}

int Module::initiateCapture(const void* session, std::uint16_t code, unsigned storageId, unsigned format,
                            unsigned timeoutMs)
{
    return withSession(session, [&](OpenLink& link) {
        Reply reply;
        int err = run(link, code, {storageId, format}, timeoutMs, nullptr, nullptr, &reply);
        // terminateOpenCapture has to name the transaction that started the capture, so its id is
        // kept, and only when the camera accepted the operation.
        if (err == KTL_ERR_NONE && code == ptp::op::InitiateOpenCapture)
            link.openCaptureTransaction = reply.transactionId;
        return err;
    });
}

int Module::terminateOpenCapture(const void* session, unsigned timeoutMs)
{
    return withSession(session, [&](OpenLink& link) {
        // Expects an earlier initiateCapture with InitiateOpenCapture to have succeeded on this
        // session, because its stored id is the only parameter sent.
        return run(link, ptp::op::TerminateOpenCapture, {link.openCaptureTransaction.load()}, timeoutMs);
    });
}

int Module::readPropDesc(OpenLink& link, unsigned short code, unsigned timeoutMs, ptp::DevicePropDesc& out)
{
    return readDecoded<ptp::DevicePropDesc>(link, ptp::op::GetDevicePropDesc, {code}, timeoutMs,
                                            [&](const ptp::DevicePropDesc& d) { out = d; });
}

int Module::getPropDescInt(const void* session, unsigned short code, _KTL_PTP_DEVICE_PROP_DESC_INT* desc,
                           unsigned timeoutMs)
{
    if (!desc)
        return fail(session, KTL_ERR_INVALID_ARGUMENT);
    return withSession(session, [&](OpenLink& link) {
        ptp::DevicePropDesc d;
        if (int err = readPropDesc(link, code, timeoutMs, d))
            return err;
        // A PTP string's type code has the array bit set as well, so it needs its own exemption
        // from the refusal.
        if ((d.dataType & ptp::dt::Array) && d.dataType != ptp::dt::Str)
            return static_cast<int>(KTL_ERR_NOT_SUPPORTED);
        // NumberOfValues is the caller's room until it is overwritten below, so it must be read
        // first.
        const std::uint32_t room = desc->NumberOfValues;
        desc->DataType = static_cast<KTL_PTP_DATA_TYPE>(d.dataType);
        desc->GetSet = static_cast<KTL_PTP_PROP_GET_SET>(d.getSet);
        desc->FormFlag = static_cast<KTL_PTP_PROP_FORM_FLAG>(d.form);
        desc->FactoryDefaultValue = toCell(d.factoryDefault);
        desc->CurrentValue = toCell(d.current);
        desc->MinimumValue = desc->MaximumValue = desc->StepSize = 0;
        desc->NumberOfValues = 0;
        if (d.form == ptp::DevicePropDesc::Range) {
            desc->MinimumValue = toCell(d.minimum);
            desc->MaximumValue = toCell(d.maximum);
            desc->StepSize = toCell(d.step);
        } else if (d.form == ptp::DevicePropDesc::Enumeration) {
            // At most the room the caller gave is written; the count tells how many the camera listed.
            std::size_t n = desc->pValues ? std::min<std::size_t>(room, d.enumeration.size()) : 0;
            for (std::size_t i = 0; i < n; ++i)
                desc->pValues[i] = toCell(d.enumeration[i]);
            desc->NumberOfValues = static_cast<std::uint32_t>(d.enumeration.size());
        }
        return static_cast<int>(KTL_ERR_NONE);
    });
}

// Takes the same steps as getPropDescInt but refuses no data type, since each value goes through
// toText instead of into an integer cell.
int Module::getPropDescStr(const void* session, unsigned short code, _KTL_PTP_DEVICE_PROP_DESC_STR* desc,
                           unsigned timeoutMs)
{
    if (!desc)
        return fail(session, KTL_ERR_INVALID_ARGUMENT);
    return withSession(session, [&](OpenLink& link) {
        ptp::DevicePropDesc d;
        if (int err = readPropDesc(link, code, timeoutMs, d))
            return err;
        const std::uint32_t room = desc->NumberOfValues;
        desc->DataType = static_cast<KTL_PTP_DATA_TYPE>(d.dataType);
        desc->GetSet = static_cast<KTL_PTP_PROP_GET_SET>(d.getSet);
        desc->FormFlag = static_cast<KTL_PTP_PROP_FORM_FLAG>(d.form);
        copyText(desc->FactoryDefaultValue, KTL_TEXT_ENTRY_SIZE, toText(d.factoryDefault));
        copyText(desc->CurrentValue, KTL_TEXT_ENTRY_SIZE, toText(d.current));
        copyText(desc->MinimumValue, KTL_TEXT_ENTRY_SIZE, toText(d.minimum));
        copyText(desc->MaximumValue, KTL_TEXT_ENTRY_SIZE, toText(d.maximum));
        copyText(desc->StepSize, KTL_TEXT_ENTRY_SIZE, toText(d.step));
        desc->NumberOfValues = 0;
        if (d.form == ptp::DevicePropDesc::Enumeration) {
            std::size_t n = desc->pValues ? std::min<std::size_t>(room, d.enumeration.size()) : 0;
            // pValues is one flat block: entry 2 starts at 2 * KTL_TEXT_ENTRY_SIZE, so the caller
            // must supply room times that many bytes.
            for (std::size_t i = 0; i < n; ++i)
                copyText(desc->pValues + i * KTL_TEXT_ENTRY_SIZE, KTL_TEXT_ENTRY_SIZE, toText(d.enumeration[i]));
            desc->NumberOfValues = static_cast<std::uint32_t>(d.enumeration.size());
        }
        return static_cast<int>(KTL_ERR_NONE);
    });
}

int Module::getPropValue(const void* session, unsigned short code, KTL_PTP_DATA_TYPE type, GET_DEVICE_PROP_DATA data,
                         unsigned size, unsigned timeoutMs)
{
    if (!data.pData)
        return fail(session, KTL_ERR_INVALID_ARGUMENT);
    if (!isIntegerType(type) && type != KTL_PTP_DATA_TYPE_STR)
        return fail(session, KTL_ERR_NOT_SUPPORTED);
    if (type == KTL_PTP_DATA_TYPE_STR && size == 0)
        return fail(session, KTL_ERR_INVALID_ARGUMENT);
    return withSession(session, [&](OpenLink& link) {
        std::vector<std::uint8_t> bytes;
        if (int err = readDataset(link, ptp::op::GetDevicePropValue, {code}, timeoutMs, bytes))
            return err;
        std::uint16_t readAs = static_cast<std::uint16_t>(type);
        // A value of another size than asked for is read by its real width: UInt16 requested and 4
        // bytes received is read as UInt32. A size with no matching type gives readAs 0 and so a
        // protocol error.
        if (type != KTL_PTP_DATA_TYPE_STR && bytes.size() != widthOf(type))
            readAs = typeOfWidth(type, bytes.size());
        ptp::ByteReader r(bytes);
        auto value = readAs ? ptp::readValue(r, readAs) : std::nullopt;
        if (!value)
            return static_cast<int>(KTL_ERR_PROTOCOL);
        if (type == KTL_PTP_DATA_TYPE_STR)
            copyText(data.pString, size, toText(*value));
        else
            *data.pInt = toCell(*value);  // the whole 32-bit cell, whatever size the caller gave
        return static_cast<int>(KTL_ERR_NONE);
    });
}

int Module::setPropValue(const void* session, unsigned short code, KTL_PTP_DATA_TYPE type, SET_DEVICE_PROP_DATA data,
                         unsigned timeoutMs)
{
    // Encoded before the session is looked up, so an unsupported type fails without any exchange
    // with the camera.
    ptp::ByteWriter w;
    if (type == KTL_PTP_DATA_TYPE_STR) {
        if (!data.pString)
            return fail(session, KTL_ERR_INVALID_ARGUMENT);
        w.str(std::string(data.pString, strnlen(data.pString, 4096)));
    } else if (isIntegerType(type)) {
        ptp::writeValue(w, static_cast<std::uint16_t>(type), std::uint64_t{data.dwValue});
    } else {
        return fail(session, KTL_ERR_NOT_SUPPORTED);
    }
    return withSession(session, [&](OpenLink& link) {
        // out only views w's buffer; that holds because withSession runs the lambda before
        // setPropValue returns.
        std::span<const std::uint8_t> out(w.buffer());
        return run(link, ptp::op::SetDevicePropValue, {code}, timeoutMs, nullptr, &out);
    });
}

int Module::resetPropValue(const void* session, unsigned code)
{
    return withSession(session, [&](OpenLink& link) {
        return run(link, ptp::op::ResetDevicePropValue, {code}, Deadline::kDefaultMs);
    });
}

// dataSize is the room or length on entry; after an IN operation it holds the bytes stored, after
// NONE it is 0, and for OUT it is left alone. responseCount is likewise the room on entry and the
// number copied on return.
int Module::vendorOperation(const void* session, unsigned short code, KTL_PTP_DATA_DIR dir, unsigned* params,
                            int paramCount, unsigned char* data, int* dataSize, unsigned* responseCode,
                            unsigned* responseParams, int* responseCount, unsigned timeoutMs)
{
    const int room = dataSize ? *dataSize : 0;
    if (paramCount < 0 || paramCount > 5 || (paramCount > 0 && !params) || room < 0 || (room > 0 && !data) ||
        (responseCount && *responseCount > 0 && !responseParams))
        return fail(session, KTL_ERR_INVALID_ARGUMENT);
    if (dir != KTL_PTP_DATA_DIR_NONE && dir != KTL_PTP_DATA_DIR_IN && dir != KTL_PTP_DATA_DIR_OUT)
        return fail(session, KTL_ERR_NOT_SUPPORTED);
    return withSession(session, [&](OpenLink& link) {
        std::vector<std::uint32_t> p(params, params + paramCount);
        DataSink sink = DataSink::intoBuffer(data, dir == KTL_PTP_DATA_DIR_IN ? static_cast<unsigned>(room) : 0);
        std::span<const std::uint8_t> out(data, dir == KTL_PTP_DATA_DIR_OUT ? static_cast<std::size_t>(room) : 0);
        Reply reply;
        // OUT passes no sink, while NONE still passes one of capacity 0, so unexpected data has
        // nowhere to be stored.
        int err = run(link, code, std::move(p), timeoutMs, dir == KTL_PTP_DATA_DIR_OUT ? nullptr : &sink,
                      dir == KTL_PTP_DATA_DIR_OUT ? &out : nullptr, &reply);
        if (dataSize && dir != KTL_PTP_DATA_DIR_OUT)
            *dataSize = static_cast<int>(sink.stored());
        // Results are written before err is returned: a camera that refuses the operation still
        // gives the caller its code and parameters. Without a response the code is left untouched
        // and the count becomes 0.
        if (reply.arrived && responseCode)
            *responseCode = reply.code;
        if (responseCount) {
            int n = reply.arrived ? std::min<int>(*responseCount, static_cast<int>(reply.params.size())) : 0;
            std::copy_n(reply.params.begin(), n, responseParams);
            *responseCount = n;
        }
        if (err == KTL_ERR_NONE && sink.overflowed())
            return static_cast<int>(KTL_ERR_BUFFER_TOO_SMALL);
        return err;
    });
}

int Module::setBusyRetry(const void* session, unsigned interval, unsigned timeoutMs)
{
    // The setting belongs to this one connection; others, and one opened later, are not affected.
    return withSession(session, [&](OpenLink& link) {
        link.session.setBusyRetry(interval, timeoutMs);
        return static_cast<int>(KTL_ERR_NONE);
    });
}

}  // namespace ktl
