/*
 * Owns one descriptor; -1 marks it closed, so a second close returns false.
 */
#include "platform/FileHandle.h"

#include <unistd.h>

FileHandle::~FileHandle() { close(); }

bool FileHandle::close()
{
    if (m_fd < 0)
        return false;
    ::close(m_fd);
    m_fd = -1;
    return true;
}

bool FileHandle::flash() { return m_fd >= 0 && fsync(m_fd) == 0; }
