#pragma once
// The row of a property table by the hash of its name, as the session dispatches on property names.
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "props/PropValueKeyLookups.h"

// Each table (one array of rows with a `name` member) gets its index on first use.
template <const auto& Rows>
const auto* FindRowByHash(std::uint64_t hash)
{
    using Row = std::remove_reference_t<decltype(Rows[0])>;
    static const std::unordered_map<std::uint64_t, Row*> index = [] {
        std::unordered_map<std::uint64_t, Row*> map;
        for (Row& row : Rows)
            map.emplace(HashPropName(row.name), &row);
        return map;
    }();
    const auto it = index.find(hash);
    return it == index.end() ? nullptr : it->second;
}
