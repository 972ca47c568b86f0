/*
 * Ties a critical section's lifetime to an object. The leading :: is needed because the members
 * hide the global functions of the same name.
 */
#include "platform/RavelCriticalSection.h"

RavelCriticalSection::RavelCriticalSection() { ::InitializeCriticalSection(&m_section); }

RavelCriticalSection::~RavelCriticalSection() { ::DeleteCriticalSection(&m_section); }

void RavelCriticalSection::EnterCriticalSection() { ::EnterCriticalSection(&m_section); }

void RavelCriticalSection::LeaveCriticalSection() { ::LeaveCriticalSection(&m_section); }
