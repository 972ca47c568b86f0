#pragma once
#include <cstdio>

class CToolStdio {
public:
    virtual ~CToolStdio() = default;
    // Opens path; the caller reads and closes *stream. 0, or -1 when the file cannot be opened.
    virtual int FOpen(FILE** stream, const char* path, const char* mode);
    virtual int SPrintf(char* dst, unsigned long size, const char* format, ...) __attribute__((format(printf, 4, 5)));
};
