/*
 * Joins the rows into one comma-separated text and encodes it as a header of three 8-byte words
 * and a body exactly as long as the text. The body is XORed with a key made from the random value,
 * which the header carries in the clear, so a reader can derive the key from the file alone.
 */
#include "RSDKDatEncoder.h"

#include "rsdkdat/RSDKDatScheme.h"

namespace rsdkdat {

std::string modelModuleText(const std::vector<ModelModule>& rows)
{
    std::string text = std::to_string(rows.size());
    for (const auto& row : rows)
        text += "," + row.key + "," + row.module;
    return text;
}

namespace {

void appendWord(std::vector<std::uint8_t>& out, std::uint64_t word, std::size_t bytes)
{
    // Lowest byte first, whatever the byte order of the host: 0x0102 in two bytes is written as 02
    // 01.
    for (std::size_t i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> encodeRSDKDat(const std::string& text, std::uint64_t random, std::uint64_t time)
{
    std::vector<std::uint8_t> out;
    out.reserve(kHeaderSize + text.size());
    appendWord(out, kMagic, 8);
    appendWord(out, random, 8);
    appendWord(out, time, 8);
    const std::uint64_t key = random ^ kMask;
    // A text of 20 bytes gives two permuted words, at positions 0 and 1, and a last one of 4
    // bytes.
    for (std::size_t offset = 0, position = 0; offset < text.size(); offset += 8, ++position) {
        const std::size_t bytes = text.size() - offset < 8 ? text.size() - offset : 8;
        std::uint64_t plain = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            plain |= std::uint64_t{static_cast<unsigned char>(text[offset + i])} << (8 * i);
        // Whole words are rearranged before the XOR; the trailing partial word is only XORed.
        const std::uint64_t stored = bytes == 8 ? permute(plain, position % 4, false) : plain;
        appendWord(out, stored ^ key, bytes);
    }
    return out;
}

}  // namespace rsdkdat
