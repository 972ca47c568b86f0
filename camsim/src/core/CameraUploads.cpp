// Files the host sends with the vendor upload operations: body and lens firmware (an update that runs for a
// while and reports its progress in 0xD21D) and RAW files the camera develops when told through 0xD183; and the
// power-off that ends an update.
#include "Camera.h"
#include "Replies.h"
#include "camsim/VendorCodes.h"
#include "ptp/Codes.h"

namespace camsim {
namespace {

namespace rc = ptp::rc;
using reply::fail;
using reply::ok;

constexpr std::uint16_t kNoValidObjectInfo = 0x2015, kInvalidObjectFormat = 0x200B;
constexpr auto kFirmwareStepTime = std::chrono::milliseconds(100);
constexpr auto kDevelopTime = std::chrono::milliseconds(200);
// The update status while an update runs, step by step; then 100 (done) or 101 (failed, at the failing step).
constexpr std::uint16_t kFirmwareProgress[] = {1, 20, 40, 60, 80};
constexpr std::size_t kFirmwareFailingStep = 3;
constexpr std::uint16_t kFirmwareDone = 100, kFirmwareFailed = 101;

bool isFirmware(std::uint16_t format) { return format == upload::BodyFirmware || format == upload::LensFirmware; }

std::uint32_t byteSwapped(std::uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

}  // namespace

Reply Camera::uploadInfo(const ptp::ObjectInfo& info)
{
    // Firmware files announce their size most significant byte first, RAW files in the usual order.
    std::uint32_t size = 0;
    if (isFirmware(info.objectFormat))
        size = byteSwapped(info.objectCompressedSize);
    else if (info.objectFormat == upload::RawForConversion)
        size = info.objectCompressedSize;
    else
        return fail(kInvalidObjectFormat);
    if (m_updating)
        return fail(rc::DeviceBusy);
    m_pendingUpload = PendingUpload{info.objectFormat, size};
    return ok({0, 0, 0});
}

Reply Camera::uploadData(std::span<const std::uint8_t> data, bool dropped)
{
    if (!m_pendingUpload)
        return fail(kNoValidObjectInfo);
    const PendingUpload pending = *m_pendingUpload;
    m_pendingUpload.reset();
    // A file larger than the camera keeps in memory was read through (dropped) and is taken on its word.
    const bool whole = dropped ? pending.size > kMaxHostData : data.size() == pending.size;
    if (!whole)
        return fail(rc::IncompleteTransfer);
    if (pending.format == upload::RawForConversion) {
        m_rawHeld = true;
        return ok();
    }
    m_updating = true;
    m_props.setLocal(prop::FirmwareStatus, std::uint64_t{kFirmwareProgress[0]});
    m_scheduler.after(kFirmwareStepTime, [this] { firmwareStep(1); });
    return ok();
}

void Camera::firmwareStep(std::size_t step)
{
    locked([&](Outbox&) {
        if (!m_updating)
            return;
        std::uint16_t status = 0;
        if (m_firmwareFails && step == kFirmwareFailingStep)
            status = kFirmwareFailed;
        else if (step >= std::size(kFirmwareProgress))
            status = kFirmwareDone;
        else
            status = kFirmwareProgress[step];
        m_props.setLocal(prop::FirmwareStatus, std::uint64_t{status});
        if (status == kFirmwareDone || status == kFirmwareFailed) {
            m_updating = false;
            return;
        }
        m_scheduler.after(kFirmwareStepTime, [this, step] { firmwareStep(step + 1); });
    });
}

Reply Camera::startRawConversion()
{
    m_converting = true;
    refreshReleaseStatus();
    m_scheduler.after(kDevelopTime, [this] {
        locked([&](Outbox&) {
            m_converting = false;
            refreshReleaseStatus();
        });
        shoot(ImageKind::Jpeg);  // the developed picture joins the tether buffer (unless it is full)
    });
    return ok();
}

void Camera::powerOff()
{
    std::function<void()> handler;
    {
        std::lock_guard lock(m_sinkMutex);
        handler = m_powerOffHandler;
    }
    if (handler)
        handler();
    // Off and on again: the next connection finds a camera that has restarted.
    locked([&](Outbox&) {
        m_props.setLocal(prop::PowerOff, std::uint64_t{0});
        m_props.setLocal(prop::FirmwareStatus, std::uint64_t{0});
        m_updating = false;
    });
}

}  // namespace camsim
