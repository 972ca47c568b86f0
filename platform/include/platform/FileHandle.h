#pragma once
#include "platform/HandleObj.h"

// An open file descriptor.
class FileHandle : public HandleObj {
public:
    explicit FileHandle(int fd) : HandleObj(HANDLE_TYPE_FILE), m_fd(fd) {}
    ~FileHandle() override;

    bool close() override;  // false when already closed
    bool flash() override;  // fsync

    int fd() const { return m_fd; }

private:
    int m_fd;
};
