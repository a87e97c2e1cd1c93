#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace yoklama::platform {

class OleVariant;
class AutomationObject;

// A 16-bit automation boolean: any non-zero value is true.
struct VariantBool {
    std::int16_t value = 0;
    explicit operator bool() const { return value != 0; }
    bool operator==(const VariantBool&) const = default;
};
inline constexpr VariantBool VariantTrue{-1};
inline constexpr VariantBool VariantFalse{0};

// An automation date: days since 30 December 1899, time of day as the fraction.
struct OleDate {
    double days = 0;
    bool operator==(const OleDate&) const = default;
};

// A one-dimensional array of variants with its lower bound.
struct VariantArray {
    int lowerBound = 0;
    std::vector<OleVariant> items;
    int upperBound() const;
};

// An automation argument or result: empty, 32-bit integer, boolean, text, date,
// a reference to the caller's integer, text or variant, an array of variants,
// a double-precision number, or an automation object (shared, as the object's
// own reference count would be). Text is UTF-8 here; the platform converts it
// to and from its wide text at the call. A reference to text is a kind of its
// own, not a variant holding text: a control that declares `BSTR*` takes
// nothing else.
class OleVariant {
public:
    using Value =
        std::variant<std::monostate, std::int32_t, VariantBool, std::string, OleDate, std::int32_t*,
                     OleVariant*, VariantArray, double, std::shared_ptr<AutomationObject>, std::string*>;

    OleVariant() = default;
    OleVariant(std::int32_t v) : m_value(v) {}
    OleVariant(VariantBool v) : m_value(v) {}
    OleVariant(std::string v) : m_value(std::move(v)) {}
    OleVariant(OleDate v) : m_value(v) {}
    OleVariant(std::int32_t* ref) : m_value(ref) {}
    OleVariant(OleVariant* ref) : m_value(ref) {}
    OleVariant(std::string* ref) : m_value(ref) {}
    OleVariant(VariantArray a) : m_value(std::move(a)) {}
    OleVariant(double v) : m_value(v) {}
    OleVariant(std::shared_ptr<AutomationObject> object) : m_value(std::move(object)) {}

    bool isEmpty() const { return std::holds_alternative<std::monostate>(m_value); }
    template <class T> bool holds() const { return std::holds_alternative<T>(m_value); }
    template <class T> const T* get() const { return std::get_if<T>(&m_value); }
    template <class T> T* get() { return std::get_if<T>(&m_value); }
    const Value& value() const { return m_value; }

private:
    Value m_value;
};

inline int VariantArray::upperBound() const {
    // Defined here, where OleVariant is complete.
    return lowerBound + static_cast<int>(items.size()) - 1;
}

// Conversions with the automation rules the callers rely on; a value of the wrong
// kind raises DispatchError (or ConversionError for text that is not a number).
// A number becomes the nearest integer, halves to the even one.
std::int32_t toInt32(const OleVariant& v);
bool toBool(const OleVariant& v);

} // namespace yoklama::platform
