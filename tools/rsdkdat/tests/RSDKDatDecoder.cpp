/*
 * Undoes the encoding: it checks the magic, takes the random value from bytes 8 to 15, removes the
 * XOR and then the permutation, the reverse of the writing order, and splits the text into pairs.
 * The time value in bytes 16 to 23 is not looked at.
 */
#include "RSDKDatDecoder.h"

#include <sstream>

#include "rsdkdat/RSDKDatScheme.h"

namespace rsdkdat_test {

namespace {

std::uint64_t readWord(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t count)
{
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < count; ++i)
        word |= std::uint64_t{bytes[offset + i]} << (8 * i);
    return word;
}

// Byte i of the stored word came from byte kPermutations[p][i] of the plain word.
std::uint64_t unpermute(std::uint64_t stored, unsigned p)
{
    std::uint64_t plain = 0;
    for (unsigned i = 0; i < 8; ++i)
        plain |= ((stored >> (8 * i)) & 0xFF) << (8 * rsdkdat::kPermutations[p][i]);
    return plain;
}

}  // namespace

std::optional<std::string> decodeText(const std::vector<std::uint8_t>& file)
{
    if (file.size() < 24 || readWord(file, 0, 8) != rsdkdat::kMagic)
        return std::nullopt;
    const std::uint64_t random = readWord(file, 8, 8);
    std::string text;
    for (std::size_t offset = 24, k = 0; offset < file.size(); offset += 8, ++k) {
        const std::size_t count = file.size() - offset < 8 ? file.size() - offset : 8;
        // For a partial last word the XOR also sets bits above its count bytes; they do no harm,
        // as the loop below takes only count bytes.
        std::uint64_t word = readWord(file, offset, count) ^ random ^ rsdkdat::kMask;
        if (count == 8)
            word = unpermute(word, k % 4);
        for (std::size_t i = 0; i < count; ++i)
            text.push_back(static_cast<char>(word >> (8 * i)));
    }
    return text;
}

std::vector<std::pair<std::string, std::string>> pairsOf(const std::string& text)
{
    std::vector<std::string> fields;
    std::stringstream in(text);
    for (std::string field; std::getline(in, field, ',');)
        fields.push_back(field);
    std::vector<std::pair<std::string, std::string>> pairs;
    if (fields.empty())
        return pairs;
    const unsigned long n = std::stoul(fields[0]);
    // Stops at the last complete pair when the count promises more than the text holds: "3,a,b,c"
    // has 4 fields, so i = 1 fails the test 4 < 4 and only (a, b) is returned.
    for (unsigned long i = 0; i < n && 2 * i + 2 < fields.size(); ++i)
        pairs.emplace_back(fields[2 * i + 1], fields[2 * i + 2]);
    return pairs;
}

}  // namespace rsdkdat_test
