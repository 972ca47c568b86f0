/*
 * Stores one property-list value as a variant and gives typed access to it. Each typed accessor
 * answers only for the exact alternative held, with nullptr or nullopt otherwise, and converts
 * nothing. Containers, strings and data come out as pointers into the value, scalars as copies.
 */
#include "host/PropertyList.h"

namespace host::plist {

Value::Value() : m_v(Dictionary{}) {}
Value::Value(Dictionary v) : m_v(std::move(v)) {}
Value::Value(Array v) : m_v(std::move(v)) {}
Value::Value(std::string v) : m_v(std::move(v)) {}
// Without this overload a string literal would pick the bool constructor, since pointer to bool
// beats a user-defined conversion.
Value::Value(const char* v) : m_v(std::string(v ? v : "")) {}
Value::Value(std::int64_t v) : m_v(v) {}
Value::Value(double v) : m_v(v) {}
Value::Value(bool v) : m_v(v) {}
Value::Value(Data v) : m_v(std::move(v)) {}
Value::Value(Date v) : m_v(v) {}

// The variant's alternatives are declared in the order of Kind.
Kind Value::kind() const { return static_cast<Kind>(m_v.index()); }

const Dictionary* Value::dictionary() const { return std::get_if<Dictionary>(&m_v); }
Dictionary* Value::dictionary() { return std::get_if<Dictionary>(&m_v); }
const Array* Value::array() const { return std::get_if<Array>(&m_v); }
Array* Value::array() { return std::get_if<Array>(&m_v); }
const std::string* Value::string() const { return std::get_if<std::string>(&m_v); }
const Data* Value::data() const { return std::get_if<Data>(&m_v); }

template <typename T>
static std::optional<T>
scalar(const std::variant<Dictionary, Array, std::string, std::int64_t, double, bool, Data, Date>& v)
{
    if (const T* p = std::get_if<T>(&v))
        return *p;
    return std::nullopt;
}

std::optional<std::int64_t> Value::integer() const { return scalar<std::int64_t>(m_v); }
std::optional<double> Value::real() const { return scalar<double>(m_v); }
std::optional<bool> Value::boolean() const { return scalar<bool>(m_v); }
std::optional<Date> Value::date() const { return scalar<Date>(m_v); }

// nullptr covers both a missing key and a value that is no dictionary. The result points into this
// value and must not outlive it.
const Value* Value::find(const std::string& key) const
{
    const Dictionary* d = dictionary();
    if (!d)
        return nullptr;
    auto it = d->find(key);
    return it == d->end() ? nullptr : &it->second;
}

// Kinds are compared first, so integer 1 differs from real 1.0.
bool Value::operator==(const Value& other) const { return m_v == other.m_v; }

}  // namespace host::plist
