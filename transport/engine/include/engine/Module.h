/*
 * Turns calls made with opaque handles into PTP transactions on open links. Device handles come
 * from the registry and say which device to reach, while the handle open() returns stands for a
 * live connection and is what the session calls take. Such a call looks its link up in m_links,
 * runs transactions on that link's Session and leaves its error number with the link for
 * lastError(). The map is shared by the calling threads under m_linksMutex, and turns on one link
 * are kept by Session.
 */
#pragma once
// The 31 transport functions, implemented once over a Transport. Each module's exports forward to its Module.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "engine/DeviceRegistry.h"
#include "engine/Session.h"
#include "engine/Transport.h"
#include "ktl/KTLFunctions.h"
#include "ptp/Datasets.h"

namespace ktl {

class Module {
public:
    explicit Module(std::unique_ptr<Transport> transport);

    int init(const char* profile);
    int exit();
    int lastError(const void* handle) const;
    int enumDevice(void* desc, unsigned descSize, const void** devices, bool* valid, int room, unsigned timeoutMs);
    int getDeviceInfo(const void* device, _KTL_DEVICEINFO* info, unsigned timeoutMs);
    const void* open(const void* device);
    int close(const void* session);

    int ptpGetDeviceInfo(const void* session, _KTL_PTP_DEVICE_INFO* info, unsigned timeoutMs);
    int openSession(const void* session, unsigned timeoutMs);
    int closeSession(const void* session, unsigned timeoutMs);
    // The callback can run on another thread than the one that set it.
    int setEventCallback(const void* session, KTL_PTP_EVENT_CALLBACK callback, unsigned user);
    int resetEventCallback(const void* session, unsigned timeoutMs);
    int getStorageIds(const void* session, unsigned* ids, unsigned* count, unsigned timeoutMs);
    int getStorageInfo(const void* session, unsigned storageId, _KTL_PTP_STORAGE_INFO* info, unsigned timeoutMs);
    int getNumObjects(const void* session, unsigned storageId, unsigned format, unsigned* count, unsigned timeoutMs);
    int getObjectHandles(const void* session, unsigned storageId, unsigned format, unsigned* handles, unsigned* count,
                         unsigned timeoutMs);
    int getObjectInfo(const void* session, unsigned handle, _KTL_PTP_OBJECT_INFO* info, unsigned timeoutMs);
    int getObject(const void* session, std::uint16_t code, unsigned handle, unsigned char* buffer, unsigned* size,
                  unsigned timeoutMs);
    int deleteObject(const void* session, unsigned handle, unsigned timeoutMs);
    int initiateCapture(const void* session, std::uint16_t code, unsigned storageId, unsigned format,
                        unsigned timeoutMs);
    int getPropDescInt(const void* session, unsigned short code, _KTL_PTP_DEVICE_PROP_DESC_INT* desc,
                       unsigned timeoutMs);
    int getPropDescStr(const void* session, unsigned short code, _KTL_PTP_DEVICE_PROP_DESC_STR* desc,
                       unsigned timeoutMs);
    int getPropValue(const void* session, unsigned short code, KTL_PTP_DATA_TYPE type, GET_DEVICE_PROP_DATA data,
                     unsigned size, unsigned timeoutMs);
    int setPropValue(const void* session, unsigned short code, KTL_PTP_DATA_TYPE type, SET_DEVICE_PROP_DATA data,
                     unsigned timeoutMs);
    int resetPropValue(const void* session, unsigned code);
    int terminateOpenCapture(const void* session, unsigned timeoutMs);
    int vendorOperation(const void* session, unsigned short code, KTL_PTP_DATA_DIR dir, unsigned* params,
                        int paramCount, unsigned char* data, int* dataSize, unsigned* responseCode,
                        unsigned* responseParams, int* responseCount, unsigned timeoutMs);
    // Here timeoutMs bounds the Device Busy retries of later transactions, unlike elsewhere, where
    // it bounds the call itself.
    int setBusyRetry(const void* session, unsigned interval, unsigned timeoutMs);

private:
    // Session and the atomics can be neither copied nor moved, so an OpenLink is built in place
    // and shared by pointer.
    struct OpenLink {
        explicit OpenLink(std::unique_ptr<Link> link) : session(std::move(link)) {}
        Session session;
        std::atomic<int> lastError{0};
        // terminateOpenCapture() is given no transaction identifier, so the one to end is kept per
        // link; 0 means none, as numbering in an open session starts at 1.
        std::atomic<std::uint32_t> openCaptureTransaction{0};
    };
    using LinkPtr = std::shared_ptr<OpenLink>;

    // Returns a shared owner, so the link outlives its removal from m_links for as long as a call
    // still holds it.
    LinkPtr find(const void* handle) const;
    int fail(const void* handle, int err);
    int failOn(const void* handle, OpenLink* link, int err);
    // Runs f(link) on the session behind handle and records a failure.
    template <class F>
    int withSession(const void* handle, F&& f);
    // One transaction; a response other than OK becomes the result.
    int run(OpenLink& link, std::uint16_t code, std::vector<std::uint32_t> params, unsigned timeoutMs,
            DataSink* in = nullptr, std::span<const std::uint8_t>* out = nullptr, Reply* replyOut = nullptr);
    int readDataset(OpenLink& link, std::uint16_t code, std::vector<std::uint32_t> params, unsigned timeoutMs,
                    std::vector<std::uint8_t>& data);
    // Dataset appears in no parameter and has to be named by the caller; Fill is deduced.
    template <class Dataset, class Fill>
    int readDecoded(OpenLink& link, std::uint16_t code, std::vector<std::uint32_t> params, unsigned timeoutMs,
                    Fill&& fill);
    // Integer values reach a 32-bit cell through toCell(): a signed 16-bit 0xFFFF becomes -1, an
    // unsigned one 65535.
    int readPropDesc(OpenLink& link, unsigned short code, unsigned timeoutMs, ptp::DevicePropDesc& out);
    // The registry hands out copies, so a change to identity alone does not reach it;
    // DeviceRegistry::setModel() does that.
    void learnUsbModel(const void* device, DeviceIdentity& identity, unsigned timeoutMs);

    // Declared before m_links, so the map's links are released first on destruction and the
    // transport that opened them last.
    std::unique_ptr<Transport> m_transport;
    DeviceRegistry m_registry;
    mutable std::mutex m_linksMutex;
    std::map<const void*, LinkPtr> m_links;
    std::uintptr_t m_nextHandle = 0x5E55100;
    std::atomic<int> m_moduleError{0};
};

// The Module of the module being built; defined once per module.
Module& module();

}  // namespace ktl
