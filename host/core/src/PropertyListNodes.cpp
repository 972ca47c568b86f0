/*
 * Copies libplist node trees into Values and builds node trees from Values, one recursive call per
 * nested level in both directions. On reading, convert() passes the depth down and a failure
 * unwinds as nullopt with *error set, so no partial Value comes out. On writing, fromValue() gives
 * the caller a tree to free, and a nullptr from a child makes each enclosing container free what
 * it has built. Dates are shifted between the epoch of Date and the 2001 reference date.
 */
#include "PropertyListNodes.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace host::plist::nodes {
namespace {

using Micros = std::chrono::microseconds;

struct Freer {
    void operator()(char* p) const { std::free(p); }
};
using CString = std::unique_ptr<char, Freer>;

// error must not be null, as failures write to it unchecked. The root has depth 0, so depth 256
// still passes and 257 fails.
std::optional<Value> convert(plist_t node, int depth, std::string* error)
{
    if (depth > kMaxDepth) {
        *error = "nested too deeply";
        return std::nullopt;
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return Value(b != 0);
    }
    case PLIST_UINT: {
        // libplist holds every integer as 64 bits; negative values are their two's complement.
        std::uint64_t u = 0;
        plist_get_uint_val(node, &u);
        return Value(static_cast<std::int64_t>(u));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return Value(d);
    }
    case PLIST_STRING: {
        std::uint64_t length = 0;
        // s points into the node, so the text is copied, with its length, before the tree is
        // freed.
        const char* s = plist_get_string_ptr(node, &length);
        return Value(s ? std::string(s, length) : std::string());
    }
    case PLIST_DATA: {
        char* raw = nullptr;
        std::uint64_t length = 0;
        plist_get_data_val(node, &raw, &length);
        // Takes ownership of the copy libplist allocated, so it is freed on leaving the case.
        CString bytes(raw);
        Data data;
        if (bytes && length)
            data.assign(reinterpret_cast<const std::uint8_t*>(bytes.get()),
                        reinterpret_cast<const std::uint8_t*>(bytes.get()) + length);
        return Value(std::move(data));
    }
    case PLIST_DATE: {
        std::int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // The 64-bit constant keeps the sum from overflowing 32 bits; sec 0 gives 978307200.
        const auto since = std::chrono::seconds(kReferenceEpochSeconds + sec) + Micros(usec);
        return Value(Date(std::chrono::duration_cast<Date::duration>(since)));
    }
    case PLIST_ARRAY: {
        Array array;
        const std::uint32_t n = plist_array_get_size(node);
        array.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            auto item = convert(plist_array_get_item(node, i), depth + 1, error);
            if (!item)
                return std::nullopt;
            array.push_back(std::move(*item));
        }
        return Value(std::move(array));
    }
    case PLIST_DICT: {
        Dictionary dict;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        std::optional<Value> result;
        for (;;) {
            char* rawKey = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &rawKey, &item);
            CString key(rawKey);
            // A null item marks the end of the iteration.
            if (!item)
                break;
            auto v = convert(item, depth + 1, error);
            if (!v) {
                // The iterator has no owning wrapper, so both ways out of the loop free it.
                std::free(it);
                return std::nullopt;
            }
            // If a key comes twice, the later value replaces the earlier.
            dict.insert_or_assign(key ? key.get() : "", std::move(*v));
        }
        std::free(it);
        return Value(std::move(dict));
    }
    case PLIST_UID: *error = "keyed-archive identifiers are not supported"; return std::nullopt;
    default: *error = "unknown value kind"; return std::nullopt;
    }
}

plist_t dateNode(Date date)
{
    const auto micros = std::chrono::duration_cast<Micros>(date.time_since_epoch()).count() -
                        kReferenceEpochSeconds * 1000000;
    // Floor division, so that times before the reference date keep a non-negative microsecond part.
    std::int64_t sec = micros / 1000000;
    std::int64_t usec = micros % 1000000;
    // A quarter second before the reference date is -250000, which splits into 0 and -250000 and
    // becomes second -1 with 750000 microseconds.
    if (usec < 0) {
        usec += 1000000;
        --sec;
    }
    // libplist takes 32-bit seconds, which reach about 68 years either side of the reference date.
    if (sec < INT32_MIN || sec > INT32_MAX)
        return nullptr;
    return plist_new_date(static_cast<std::int32_t>(sec), static_cast<std::int32_t>(usec));
}

}  // namespace

std::optional<Value> toValue(plist_t node, std::string* error) { return convert(node, 0, error); }

plist_t fromValue(const Value& value)
{
    switch (value.kind()) {
    case Kind::Dictionary: {
        plist_t dict = plist_new_dict();
        for (const auto& [key, item] : *value.dictionary()) {
            // c_str() below would cut a key at its NUL, so such a key fails the whole value.
            plist_t child = key.find('\0') == std::string::npos ? fromValue(item) : nullptr;
            if (!child) {
                plist_free(dict);
                return nullptr;
            }
            // The dictionary owns the child from here on, so plist_free(dict) on a later failure
            // frees it too.
            plist_dict_set_item(dict, key.c_str(), child);
        }
        return dict;
    }
    case Kind::Array: {
        plist_t array = plist_new_array();
        for (const auto& item : *value.array()) {
            plist_t child = fromValue(item);
            if (!child) {
                plist_free(array);
                return nullptr;
            }
            plist_array_append_item(array, child);
        }
        return array;
    }
    case Kind::String: {
        const std::string& s = *value.string();
        if (s.find('\0') != std::string::npos)
            return nullptr;
        return plist_new_string(s.c_str());
    }
    case Kind::Integer: return plist_new_uint(static_cast<std::uint64_t>(*value.integer()));
    case Kind::Real: return plist_new_real(*value.real());
    case Kind::Boolean: return plist_new_bool(*value.boolean() ? 1 : 0);
    case Kind::Data: {
        const Data& d = *value.data();
        return plist_new_data(d.empty() ? "" : reinterpret_cast<const char*>(d.data()), d.size());
    }
    case Kind::Date: return dateNode(*value.date());
    }
    return nullptr;
}

}  // namespace host::plist::nodes
