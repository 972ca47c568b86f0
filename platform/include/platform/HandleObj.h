#pragma once
// The base of every handle object. A HANDLE passed through the Win32-like functions points at one of these;
// CloseHandle closes and deletes it.
#include <cstdint>

#include "platform/WinTypes.h"

enum HandleType : uint32_t {
    HANDLE_TYPE_FILE = 1,
    HANDLE_TYPE_EVENT = 2,
    HANDLE_TYPE_THREAD = 3,
    HANDLE_TYPE_MUTEX = 4,
    HANDLE_TYPE_SEMAPHORE = 5,
};

class HandleObj {
public:
    virtual ~HandleObj() = default;

    // Releases the platform object.
    virtual bool close() { return true; }
    // 0 acquired or signalled, WAIT_TIMEOUT, or WAIT_FAILED. Handles without a wait fail.
    virtual long wait_object(unsigned long milliseconds) { return WAIT_FAILED; }
    // Flushes what the handle buffers; handles without storage have nothing to flush.
    virtual bool flash() { return false; }

    HandleType type() const { return m_type; }

    HandleObj(const HandleObj&) = delete;
    HandleObj& operator=(const HandleObj&) = delete;

    // The object behind a handle, or nullptr for NULL and INVALID_HANDLE_VALUE (neither is ever an object).
    static HandleObj* from(HANDLE handle);
    // The object behind a handle when it is of the given type, else nullptr.
    template <class T>
    static T* as(HANDLE handle, HandleType type)
    {
        HandleObj* object = from(handle);
        return object && object->type() == type ? static_cast<T*>(object) : nullptr;
    }

protected:
    explicit HandleObj(HandleType type) : m_type(type) {}

private:
    HandleType m_type;
};
