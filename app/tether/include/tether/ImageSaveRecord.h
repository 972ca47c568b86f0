#pragma once
// A saved file as the poll describes it, reference counted, and a table of such records by id.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "platform/RavelCriticalSection.h"
#include "platform/RefHolder.h"

class ImageSaveRecord {
public:
    ImageSaveRecord(std::string savedPath, std::string cameraFileName, std::uint64_t size, bool isRaw);
    ImageSaveRecord(const ImageSaveRecord&) = delete;
    ImageSaveRecord& operator=(const ImageSaveRecord&) = delete;

    long AddRef();
    // The last reference destroys the record. A release of a record whose count is already below 1 is a
    // caller's fault: it is logged and destroys nothing, so that the record is never freed twice.
    long Release();

    const std::string savedPath;
    const std::string cameraFileName;
    const std::uint64_t size;
    const bool isRaw;

private:
    ~ImageSaveRecord() = default;
    std::atomic<std::int32_t> m_refCount{1};
};

class ImageSaveRecordTable {
public:
    ImageSaveRecordTable() = default;
    ImageSaveRecordTable(const ImageSaveRecordTable&) = delete;
    ImageSaveRecordTable& operator=(const ImageSaveRecordTable&) = delete;

    // Stores the record with one more reference under the next id of the process (the first is 1).
    int Register(ImageSaveRecord* record);
    // The record, without a reference of its own; nullptr when there is none.
    ImageSaveRecord* Find(int id);
    void Remove(int id);
    std::size_t Count();

private:
    RavelCriticalSection m_lock;
    std::map<int, RefHolder<ImageSaveRecord>> m_records;  // each holds one reference
};

// An id and its record, holding a reference while it lives.
class ImageSaveRecordRef {
public:
    ImageSaveRecordRef(int id, ImageSaveRecord* record);
    ImageSaveRecordRef(const ImageSaveRecordRef&) = delete;
    ImageSaveRecordRef& operator=(const ImageSaveRecordRef&) = delete;

    int id() const { return m_id; }
    ImageSaveRecord* record() const { return m_record.get(); }

private:
    int m_id;
    RefHolder<ImageSaveRecord> m_record;
};
