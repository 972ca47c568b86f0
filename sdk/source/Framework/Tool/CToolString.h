#pragma once
// Text helpers. Every size is the capacity of the destination in bytes; nothing is written beyond it.

class CToolString {
public:
    // The SDK's texts live in 256-byte fields: the bound of the helpers that are not given a size.
    static constexpr unsigned int TEXT_FIELD_SIZE = 256;

    virtual ~CToolString() = default;
    virtual char* StrCopy(char* dst, unsigned int size, const char* src);
    // At most n characters; a shorter src is padded with NUL up to n, a longer one gets no terminator.
    virtual char* StrCopy(char* dst, unsigned int size, const char* src, unsigned int n);
    virtual int StrCmp(const char* a, const char* b);
    virtual unsigned long StrLen(const char* text);
    virtual char* StrFind(const char* text, const char* part);
    virtual char* AppendStr(char* dst, unsigned int size, const char* src);
    // Formats into dst, which must hold TEXT_FIELD_SIZE bytes; longer results are cut and terminated.
    virtual void StrWithFormat(char* dst, const char* format, ...) __attribute__((format(printf, 3, 4)));
    virtual int StrToInt(const char* text);
    virtual unsigned int StrToUInt(const char* text);
    virtual void IntToStr(int value, char* dst);
    virtual void UIntToStr(unsigned int value, char* dst);
    virtual unsigned long UnicodeToChar(unsigned int* unused1, char* dst, unsigned int unused2, void* wideText,
                                        unsigned int size);
    // Field index of line split at single separator characters; copies it into out (at most outSize - 1
    // characters, terminated) and gives the field's length, or 0 without touching out when there is no such field.
    virtual unsigned int GetField(const char* line, char separator, unsigned int index, char* out,
                                  unsigned int outSize = TEXT_FIELD_SIZE);
};
