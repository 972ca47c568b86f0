#pragma once
// Holds one reference of a CCameraData and gives it back when it goes, so that an image handed from one thread to
// another stays alive for exactly as long as its holders. A copy holds a reference of its own.
#include <utility>

#include "session/CCameraData.h"

class CameraDataRef {
public:
    CameraDataRef() = default;
    // Takes a reference of its own.
    static CameraDataRef Retain(CCameraData* image)
    {
        if (image)
            image->AddRef();
        return CameraDataRef(image);
    }
    // Takes over a reference the caller holds.
    static CameraDataRef Adopt(CCameraData* image) { return CameraDataRef(image); }
    ~CameraDataRef() { reset(); }
    CameraDataRef(CameraDataRef&& other) noexcept : m_image(std::exchange(other.m_image, nullptr)) {}
    CameraDataRef& operator=(CameraDataRef&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_image = std::exchange(other.m_image, nullptr);
        }
        return *this;
    }
    CameraDataRef(const CameraDataRef& other) : CameraDataRef(Retain(other.m_image)) {}
    CameraDataRef& operator=(const CameraDataRef& other)
    {
        if (this != &other)
            *this = Retain(other.m_image);
        return *this;
    }

    CCameraData* get() const { return m_image; }
    explicit operator bool() const { return m_image != nullptr; }
    void reset()
    {
        if (CCameraData* image = std::exchange(m_image, nullptr))
            image->Release();
    }

private:
    explicit CameraDataRef(CCameraData* image) : m_image(image) {}
    CCameraData* m_image = nullptr;
};
