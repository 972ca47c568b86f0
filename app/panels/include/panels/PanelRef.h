#pragma once
// Holds one reference of a panel and gives it back (KVTBase::Release) when it goes.
#include <utility>

#include "panels/KVTBase.h"

template <typename T>
class BasicPanelRef {
public:
    BasicPanelRef() = default;
    // Takes over a reference the caller holds (a new panel's own, for example).
    static BasicPanelRef Adopt(T* panel) { return BasicPanelRef(panel); }
    // Takes a reference of its own.
    static BasicPanelRef Retain(T* panel)
    {
        if (panel)
            panel->AddRef();
        return BasicPanelRef(panel);
    }
    ~BasicPanelRef() { reset(); }
    BasicPanelRef(BasicPanelRef&& other) noexcept : m_panel(std::exchange(other.m_panel, nullptr)) {}
    BasicPanelRef& operator=(BasicPanelRef&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_panel = std::exchange(other.m_panel, nullptr);
        }
        return *this;
    }
    BasicPanelRef(const BasicPanelRef&) = delete;
    BasicPanelRef& operator=(const BasicPanelRef&) = delete;

    T* get() const { return m_panel; }
    T* operator->() const { return m_panel; }
    T& operator*() const { return *m_panel; }
    explicit operator bool() const { return m_panel != nullptr; }
    // Gives the reference back now.
    void reset()
    {
        if (T* panel = std::exchange(m_panel, nullptr))
            panel->Release();
    }
    // Hands the reference on to the caller.
    T* release() { return std::exchange(m_panel, nullptr); }

private:
    explicit BasicPanelRef(T* panel) : m_panel(panel) {}
    T* m_panel = nullptr;
};

using PanelRef = BasicPanelRef<KVTBase>;
