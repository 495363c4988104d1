#pragma once
// A property-list value, read from and written to XML or binary property lists through libplist.
// Integers are signed 64-bit, so -1 survives a round trip; dates are seconds since 1970.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class PropertyList {
public:
    enum class Type { Null, Bool, Integer, Real, String, Date, Data, Array, Dictionary };
    enum class Format { XML, Binary };
    using Array = std::vector<PropertyList>;
    using Dictionary = std::map<std::string, PropertyList>;
    struct Date {
        double seconds = 0; // since 1970-01-01 UTC
        bool operator==(const Date&) const = default;
    };
    using Data = std::vector<std::uint8_t>;

    PropertyList() = default;
    PropertyList(bool v) : value_(v) {}
    PropertyList(int v) : value_(std::int64_t{v}) {}
    PropertyList(std::int64_t v) : value_(v) {}
    PropertyList(double v) : value_(v) {}
    PropertyList(const char* v) : value_(std::string(v)) {}
    PropertyList(std::string v) : value_(std::move(v)) {}
    PropertyList(Date v) : value_(v) {}
    PropertyList(Data v) : value_(std::move(v)) {}
    PropertyList(Array v) : value_(std::move(v)) {}
    PropertyList(Dictionary v) : value_(std::move(v)) {}

    // Reads a file in either format; nothing when it is missing or not a property list. XML is read
    // in the encodings the Mac reads it in (see parse).
    static std::optional<PropertyList> read(const std::string& path);
    // XML in UTF-16 or UTF-32 with a byte-order mark, UTF-8 with or without one, or the encoding its
    // declaration names; text not valid in its encoding is no property list.
    static std::optional<PropertyList> parse(const std::string& bytes);
    bool write(const std::string& path, Format format = Format::XML) const;
    std::string serialize(Format format = Format::XML) const;

    Type type() const;
    bool isNull() const { return type() == Type::Null; }

    // Typed reads: nothing when the value is of another type.
    std::optional<bool> boolValue() const;
    std::optional<std::int64_t> intValue() const;
    // Integers read as reals too.
    std::optional<double> realValue() const;
    std::optional<std::string> stringValue() const;
    std::optional<Date> dateValue() const;
    const Data* dataValue() const;
    const Array* arrayValue() const;
    const Dictionary* dictionaryValue() const;
    Array* arrayValue();
    Dictionary* dictionaryValue();

    // Dictionary member by key; nullptr when this is no dictionary or the key is absent.
    const PropertyList* get(const std::string& key) const;
    std::string string(const std::string& key, const std::string& fallback = "") const;
    std::int64_t integer(const std::string& key, std::int64_t fallback = 0) const;
    double real(const std::string& key, double fallback = 0) const;
    bool boolean(const std::string& key, bool fallback = false) const;
    const Array* array(const std::string& key) const;
    const Dictionary* dictionary(const std::string& key) const;

    // Sets a dictionary member, turning a null value into an empty dictionary first.
    void set(const std::string& key, PropertyList value);

    bool operator==(const PropertyList&) const = default;

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Date, Data, Array, Dictionary>
        value_;
};
