#pragma once
// Little-endian TIFF directories for the Exif block and the maker note. Offsets in the directories count from an
// origin chosen by the caller (the TIFF header, or the maker note's first byte).
#include <cstdint>
#include <string>
#include <vector>

namespace camsim {

class IfdBuilder {
public:
    enum Type : std::uint16_t { Byte = 1, Ascii = 2, Short = 3, Long = 4, Rational = 5, Undefined = 7 };

    IfdBuilder& ascii(std::uint16_t tag, const std::string& text);  // with its terminating zero
    IfdBuilder& shortValue(std::uint16_t tag, std::uint16_t v);
    IfdBuilder& longValue(std::uint16_t tag, std::uint32_t v);
    IfdBuilder& rational(std::uint16_t tag, std::uint32_t num, std::uint32_t den);
    IfdBuilder& undefined(std::uint16_t tag, const std::vector<std::uint8_t>& bytes);
    // Replaces the value of a LONG entry added earlier (pointers known only once the layout is fixed).
    void setLong(std::uint16_t tag, std::uint32_t v);

    // Bytes the directory takes with its value area.
    std::uint32_t size() const;
    // Appends the directory; ifdOffset is where it lands, measured from the origin.
    void write(std::vector<std::uint8_t>& out, std::uint32_t ifdOffset, std::uint32_t nextIfd) const;

private:
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count;
        std::vector<std::uint8_t> data;
    };
    IfdBuilder& add(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::vector<std::uint8_t> data);
    std::vector<Entry> m_entries;  // kept sorted by tag
};

void putLe16(std::vector<std::uint8_t>& out, std::uint16_t v);
void putLe32(std::vector<std::uint8_t>& out, std::uint32_t v);
void putBe16(std::vector<std::uint8_t>& out, std::uint16_t v);
void putBe32(std::vector<std::uint8_t>& out, std::uint32_t v);
void setBe32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v);

}  // namespace camsim
