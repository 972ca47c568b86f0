#pragma once
// A tag template: readers and writers name the tags they want with it, giving type, count and default value.
// Tables of templates are plain arrays ending with a row whose count is 0.
#include <cstdint>

class TIFF_Subfile;

// Type word bit: the count is an upper bound on reading and is taken from the data on writing.
constexpr std::uint16_t TIFF_VariableCount = 0x4000;
constexpr std::uint16_t TIFF_TypeMask = 0x3FFF;
// Template type 0: any integer (SHORT or LONG), delivered as u32.
constexpr std::uint16_t TIFF_AnyInteger = 0;

struct TIFF_Entry {
    std::uint16_t tag;
    std::uint16_t type;  // low 14 bits: the TIFF type (0 = any integer); 0x4000: variable count
    std::uint32_t count;
    const void* value;  // default on reading, value to store on writing; null = none

    std::uint16_t baseType() const { return std::uint16_t(type & TIFF_TypeMask); }
    bool variable() const { return (type & TIFF_VariableCount) != 0; }
    bool terminator() const { return count == 0; }

    short add(TIFF_Subfile& subfile) const;
    short add(std::uint16_t tag, TIFF_Subfile& subfile) const;
    short get(void* out, const TIFF_Subfile& subfile) const;
    short get(std::uint16_t tag, void* out, const TIFF_Subfile& subfile) const;
    short get(void* out, std::uint32_t maxCount, const TIFF_Subfile& subfile) const;
    short get(std::uint16_t tag, void* out, std::uint32_t maxCount, const TIFF_Subfile& subfile) const;
    short put(const void* value, TIFF_Subfile& subfile) const;
    short put(std::uint16_t tag, const void* value, TIFF_Subfile& subfile) const;

    // The row for tag from this row on, or null at the terminator.
    const TIFF_Entry* find(std::uint16_t tag) const;

private:
    short getChecked(void* out, std::uint32_t maxCount, bool exact, const TIFF_Subfile& subfile) const;
};
static_assert(sizeof(TIFF_Entry) == 16);
