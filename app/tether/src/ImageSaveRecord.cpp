/*
 * Keeps the record of a saved file alive by counting its users. A new record starts with one
 * reference, owned by its creator; the table and each ImageSaveRecordRef retain another, and the
 * last release deletes it.
 */
#include "tether/ImageSaveRecord.h"

#include "platform/DebugLog.h"

namespace {

std::atomic<int> g_nextRecordId{1};

}  // namespace

ImageSaveRecord::ImageSaveRecord(std::string path, std::string name, std::uint64_t bytes, bool raw)
    : savedPath(std::move(path)), cameraFileName(std::move(name)), size(bytes), isRaw(raw)
{
}

long ImageSaveRecord::AddRef() { return ++m_refCount; }

long ImageSaveRecord::Release()
{
    std::int32_t count = m_refCount.load();
    do {
        // Tested again after each failed exchange, which reloads count, so two threads can't both
        // take the last reference. From 1 the exchange stores 0 and deletes; the return uses the
        // local count because the members are then gone.
        if (count < 1) {
            debugmsg("ImageSaveRecord::Release count=[%d] already released", count);
            return count;
        }
    } while (!m_refCount.compare_exchange_weak(count, count - 1));
    if (count - 1 == 0)
        delete this;
    return count - 1;
}

int ImageSaveRecordTable::Register(ImageSaveRecord* record)
{
    m_lock.EnterCriticalSection();
    const int id = g_nextRecordId++;
    m_records[id] = RefHolder<ImageSaveRecord>::Retain(record);
    m_lock.LeaveCriticalSection();
    return id;
}

// The pointer is borrowed: a Remove on another thread may free the record unless the caller has a
// reference.
ImageSaveRecord* ImageSaveRecordTable::Find(int id)
{
    m_lock.EnterCriticalSection();
    const auto it = m_records.find(id);
    ImageSaveRecord* record = it == m_records.end() ? nullptr : it->second.get();
    m_lock.LeaveCriticalSection();
    return record;
}

void ImageSaveRecordTable::Remove(int id)
{
    m_lock.EnterCriticalSection();
    const auto it = m_records.find(id);
    RefHolder<ImageSaveRecord> record;  // given back once the table is free again
    if (it != m_records.end()) {
        record = std::move(it->second);
        m_records.erase(it);
    }
    m_lock.LeaveCriticalSection();
}

std::size_t ImageSaveRecordTable::Count()
{
    m_lock.EnterCriticalSection();
    const std::size_t count = m_records.size();
    m_lock.LeaveCriticalSection();
    return count;
}

ImageSaveRecordRef::ImageSaveRecordRef(int id, ImageSaveRecord* record)
    : m_id(id), m_record(RefHolder<ImageSaveRecord>::Retain(record))
{
}
