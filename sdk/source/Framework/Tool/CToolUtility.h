#pragma once

class CToolUtility {
public:
    virtual ~CToolUtility() = default;
    // version receives "%s %04d/%02d/%02d" (short version, date of the executable), at most 256 bytes; path the
    // executable's URL text, at most 1024 bytes.
    virtual bool GetVersionString(void* bundle, char* version, char* path) = 0;
    virtual void Wait(unsigned int ms) = 0;
    virtual void WaitSub(unsigned int ms) = 0;
};
