#pragma once
// Property lists: XML and binary files read, XML written, through libplist.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/Export.h"

namespace host::plist {

class Value;
using Dictionary = std::map<std::string, Value>;
using Array = std::vector<Value>;
using Data = std::vector<std::uint8_t>;
// A date is a point in time (UTC). Binary files keep it to the microsecond, XML files to the second; the range that
// can be written is 1933 to 2069 (32-bit seconds from 2001).
using Date = std::chrono::system_clock::time_point;

enum class Kind { Dictionary, Array, String, Integer, Real, Boolean, Data, Date };

class HOST_API Value {
public:
    Value();  // an empty dictionary
    Value(Dictionary v);
    Value(Array v);
    Value(std::string v);
    Value(const char* v);
    Value(std::int64_t v);
    Value(int v) : Value(static_cast<std::int64_t>(v)) {}
    Value(double v);
    Value(bool v);
    Value(Data v);
    Value(Date v);

    Kind kind() const;
    bool is(Kind k) const { return kind() == k; }

    // Typed access; nullptr / nullopt when the value is of another kind.
    const Dictionary* dictionary() const;
    Dictionary* dictionary();
    const Array* array() const;
    Array* array();
    const std::string* string() const;
    std::optional<std::int64_t> integer() const;
    std::optional<double> real() const;
    std::optional<bool> boolean() const;
    const Data* data() const;
    std::optional<Date> date() const;

    // Dictionary member lookup; nullptr when this is no dictionary or the key is missing.
    const Value* find(const std::string& key) const;

    bool operator==(const Value& other) const;

private:
    std::variant<Dictionary, Array, std::string, std::int64_t, double, bool, Data, Date> m_v;
};

struct HOST_API ParseError {
    std::string message;
};

// Reads an XML or binary property list. Malformed input gives an error, never a crash.
HOST_API std::variant<Value, ParseError> readFile(const std::string& path);
HOST_API std::variant<Value, ParseError> readBytes(const void* bytes, std::size_t size);

// Writes XML to a temporary name beside path and renames it into place; false on any failure (the old file stays).
HOST_API bool writeXmlFile(const std::string& path, const Value& value);
// Integers are 64-bit signed; an unsigned value above 2^63 - 1 in a file reads as its two's-complement negative.
// Empty when the value cannot be written (a string or key holding NUL, a date out of range).
HOST_API std::string toXml(const Value& value);

}  // namespace host::plist
