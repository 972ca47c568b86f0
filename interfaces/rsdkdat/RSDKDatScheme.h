#pragma once
// The scrambling scheme of the model-module data file RSDK.DAT, shared by the SDK's decoder and the tool that
// writes the file. Layout (little-endian): u64 magic, u64 random value, u64 time value, then the text as 64-bit
// words, each XORed with the random value and kMask, each whole word also rearranged by the byte permutation of
// its position in the body modulo 4. The last word may be partial: it is only XORed.
#include <array>
#include <cstdint>

namespace rsdkdat {

constexpr std::uint64_t kMagic = 0x5441442E4B445352ULL;  // "RSDK.DAT" read as a little-endian word
constexpr std::uint64_t kMask = 0x9E3779B97F4A7C15ULL;
constexpr std::size_t kHeaderSize = 24;

// kPermutations[p][i]: the byte of the plain word that goes to byte i of the stored word.
constexpr std::array<std::array<std::uint8_t, 8>, 4> kPermutations = {{
    {{3, 0, 6, 1, 7, 4, 2, 5}},
    {{7, 6, 5, 4, 3, 2, 1, 0}},
    {{1, 3, 5, 7, 0, 2, 4, 6}},
    {{4, 5, 0, 1, 6, 7, 2, 3}},
}};

// Applies permutation p to a plain word (stored = scramble) or undoes it (plain = unscramble).
constexpr std::uint64_t permute(std::uint64_t word, unsigned p, bool undo)
{
    std::uint64_t out = 0;
    for (unsigned i = 0; i < 8; ++i) {
        const unsigned from = undo ? i : kPermutations[p % 4][i];
        const unsigned to = undo ? kPermutations[p % 4][i] : i;
        out |= ((word >> (8 * from)) & 0xFFu) << (8 * to);
    }
    return out;
}

static_assert(permute(permute(0x0102030405060708ULL, 0, false), 0, true) == 0x0102030405060708ULL);
static_assert(permute(permute(0x0102030405060708ULL, 2, false), 2, true) == 0x0102030405060708ULL);

}  // namespace rsdkdat
