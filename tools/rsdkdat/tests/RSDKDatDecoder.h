#pragma once
// A decoder of RSDK.DAT written from the file layout alone, to check what the writer produces.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rsdkdat_test {

// The decoded text, or nullopt for a file shorter than its header or with another magic.
std::optional<std::string> decodeText(const std::vector<std::uint8_t>& file);

// The key/module pairs of a decoded text "N,key,module,...".
std::vector<std::pair<std::string, std::string>> pairsOf(const std::string& text);

}  // namespace rsdkdat_test
