#pragma once
// One image or preview read from the camera, reference counted so that the tether service, the status window and
// the panels can hand it between threads. Only the count is guarded; the contents are written by one thread
// before the object is handed on.
#include <cstdint>
#include <string>

#include "platform/RavelCriticalSection.h"

class CCameraData {
public:
    CCameraData() = default;
    CCameraData(const CCameraData&) = delete;
    CCameraData& operator=(const CCameraData&) = delete;

    long AddRef();
    // The last reference frees the bytes and the object. A count already below 1 is logged and frees nothing.
    long Release();

    std::uint8_t* GetData() const { return data; }
    std::uint64_t GetSize() const { return size; }
    // Replaces the bytes: adopted (they must come from new[]) or copied. makerNoteFlag and the date stay.
    void SetData(std::uint8_t* bytes, std::uint64_t byteCount, std::uint32_t formatCode, std::uint64_t sourceKind,
                 bool adopt);
    void Reset();

    std::uint8_t* data = nullptr;
    std::uint64_t size = 0;
    std::uint32_t format = 0;  // 0 JPEG, 1 RAW, 2 HEIF; 0 for a preview
    std::uint8_t isRaw = 0;
    std::uint64_t kind = 0;  // the image's source kind as the bridge reports it
    std::uint8_t makerNoteFlag = 0;
    std::uint8_t isPreview = 0;    // set by the tether service on an announced preview
    std::string dateTimeOriginal;  // "YYYY:MM:DD hh:mm:ss", empty when unknown
    std::string savedPath;         // set by the tether service: the file the picture was saved as; empty for a preview

private:
    ~CCameraData();

    std::int32_t refCount = 1;
    RavelCriticalSection lock;
};
