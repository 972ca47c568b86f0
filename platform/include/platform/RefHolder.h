#pragma once
// Holds one reference of a reference-counted record (one with AddRef and Release, whose count starts at 1 when it
// is made) and gives it back when it goes, so that no way out of a scope forgets it. A copy holds a reference of
// its own.
#include <utility>

template <typename T>
class RefHolder {
public:
    RefHolder() = default;
    // Takes a reference of its own.
    static RefHolder Retain(T* record)
    {
        if (record)
            record->AddRef();
        return RefHolder(record);
    }
    // Takes over a reference the caller holds, such as the one a new record is made with.
    static RefHolder Adopt(T* record) { return RefHolder(record); }
    ~RefHolder() { reset(); }
    RefHolder(RefHolder&& other) noexcept : m_record(std::exchange(other.m_record, nullptr)) {}
    RefHolder& operator=(RefHolder&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_record = std::exchange(other.m_record, nullptr);
        }
        return *this;
    }
    RefHolder(const RefHolder& other) : RefHolder(Retain(other.m_record)) {}
    RefHolder& operator=(const RefHolder& other)
    {
        if (this != &other)
            *this = Retain(other.m_record);
        return *this;
    }

    T* get() const { return m_record; }
    T* operator->() const { return m_record; }
    T& operator*() const { return *m_record; }
    explicit operator bool() const { return m_record != nullptr; }
    // Gives the reference back now.
    void reset()
    {
        if (T* record = std::exchange(m_record, nullptr))
            record->Release();
    }

private:
    explicit RefHolder(T* record) : m_record(record) {}
    T* m_record = nullptr;
};
