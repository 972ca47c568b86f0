#pragma once

// An exclusion, recursive for the thread that holds it: a model module called inside a command (its exit at the
// close) may call the SDK on its camera again. The base locks nothing.
class CToolCriticalSection {
public:
    virtual ~CToolCriticalSection() = default;
    virtual bool EnterCriticalSection() { return true; }
    virtual bool LeaveCriticalSection() { return true; }
};

// Holds an exclusion for a scope, so that every way out of a call leaves it.
class CToolCriticalSectionGuard {
public:
    explicit CToolCriticalSectionGuard(CToolCriticalSection* cs) : m_cs(cs)
    {
        if (m_cs != nullptr)
            m_cs->EnterCriticalSection();
    }
    ~CToolCriticalSectionGuard()
    {
        if (m_cs != nullptr)
            m_cs->LeaveCriticalSection();
    }
    CToolCriticalSectionGuard(const CToolCriticalSectionGuard&) = delete;
    CToolCriticalSectionGuard& operator=(const CToolCriticalSectionGuard&) = delete;

private:
    CToolCriticalSection* m_cs;
};
