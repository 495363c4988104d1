/*
 * Moves property lists between bytes and PropertyList values through libplist's node tree. Reading
 * goes from the file's bytes to parse(), which brings XML to UTF-8 with ICU and hands binary lists
 * over untouched, and then fromNode() copies the tree into values. Writing runs the other way,
 * through toNode() and serialize() to write(). The libplist tree lives only within one call, owned
 * by its root. The accessors at the end answer a wrong type with nothing, a null pointer or the
 * caller's fallback.
 */
#include "platform/foundation/PropertyList.hpp"

#include "platform/foundation/AsciiCase.hpp"
#include "platform/foundation/FileManager.hpp"

#include <plist/plist.h>
#include <unicode/ucnv.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string_view>

namespace {
// libplist counts dates from the Mac epoch, 2001-01-01 UTC.
constexpr double kMacEpoch = 978307200;

// plist_free releases a node with all its children, so just the root of a tree may be held by a
// Node.
struct NodeFree {
    void operator()(void* node) const { plist_free(node); }
};
using Node = std::unique_ptr<void, NodeFree>;

// Copies the node and, by recursion, what it contains; the tree stays the caller's. A node type
// without a case becomes a Null value.
PropertyList fromNode(plist_t node) {
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t v = 0;
        plist_get_bool_val(node, &v);
        return PropertyList(v != 0);
    }
    case PLIST_UINT:
    case PLIST_UID: {
        // Stored unsigned; a negative integer comes back as its two's complement.
        std::uint64_t v = 0;
        // Each of the two types has its own getter, and both end as Integer. The stored 2^64-1
        // comes back as -1 through the cast.
        if (plist_get_node_type(node) == PLIST_UID)
            plist_get_uid_val(node, &v);
        else
            plist_get_uint_val(node, &v);
        return PropertyList(static_cast<std::int64_t>(v));
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return PropertyList(v);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        std::uint64_t length = 0;
        // The pointer belongs to the node, so the text is copied, by its length.
        const char* text = plist_get_string_ptr(node, &length);
        return PropertyList(std::string(text ? text : "", text ? length : 0));
    }
    case PLIST_DATE: {
        std::int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // libplist splits a date before the epoch into truncated seconds and an unsigned
        // fraction, so the fraction counts away from zero there.
        const double fraction = (sec < 0 ? -1 : 1) * std::abs(usec) / 1e6;
        return PropertyList(PropertyList::Date{kMacEpoch + sec + fraction});
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        PropertyList::Data data;
        if (bytes) data.assign(bytes, bytes + length);
        return PropertyList(std::move(data));
    }
    case PLIST_ARRAY: {
        PropertyList::Array array;
        const std::uint32_t n = plist_array_get_size(node);
        array.reserve(n);
        // The items are borrowed from the array and must not be freed here.
        for (std::uint32_t i = 0; i < n; ++i)
            array.push_back(fromNode(plist_array_get_item(node, i)));
        return PropertyList(std::move(array));
    }
    case PLIST_DICT: {
        PropertyList::Dictionary dict;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            // The end is told by a null value. The key is allocated for the caller at each step,
            // so it is freed on both ways out, after the entry has been made from it.
            plist_dict_next_item(node, it, &key, &value);
            if (!value) {
                std::free(key);
                break;
            }
            dict.insert_or_assign(key ? key : "", fromNode(value));
            std::free(key);
        }
        // The iterator was allocated by plist_dict_new_iter and is the caller's to free.
        std::free(it);
        return PropertyList(std::move(dict));
    }
    default:
        return PropertyList();
    }
}

// A null value has no form in a property list; it is left out of its container.
plist_t toNode(const PropertyList& value) {
    // Builds a new tree that the caller owns. The type picks the case, so the optional or pointer
    // read in each case is set.
    switch (value.type()) {
    case PropertyList::Type::Null:
        return nullptr;
    case PropertyList::Type::Bool:
        return plist_new_bool(*value.boolValue() ? 1 : 0);
    case PropertyList::Type::Integer:
        // A negative number is stored as its two's complement, which fromNode() casts back: -1
        // survives the round trip.
        return plist_new_uint(static_cast<std::uint64_t>(*value.intValue()));
    case PropertyList::Type::Real:
        return plist_new_real(*value.realValue());
    case PropertyList::Type::String:
        return plist_new_string(value.stringValue()->c_str());
    case PropertyList::Type::Date: {
        // libplist holds 32-bit seconds: dates from 1933 to 2069 survive, others are clamped.
        double since = value.dateValue()->seconds - kMacEpoch;
        // Infinity and NaN have no date; they become the epoch itself.
        if (!std::isfinite(since)) since = 0;
        // Rounding down keeps the microseconds from being negative: -1.5 becomes -2 seconds and
        // 500000 microseconds.
        double sec = std::floor(since);
        auto usec = static_cast<std::int32_t>(std::lround((since - sec) * 1e6));
        // Rounding can fill a whole second: a fraction of 0.9999999 gives 1000000 microseconds,
        // which is carried over as one second.
        if (usec >= 1000000) sec += 1, usec = 0;
        constexpr double lo = std::numeric_limits<std::int32_t>::min();
        constexpr double hi = std::numeric_limits<std::int32_t>::max();
        // Has to come before the cast, because converting a double outside the 32-bit range is
        // undefined.
        if (sec < lo || sec > hi) sec = sec < lo ? lo : hi, usec = 0;
        return plist_new_date(static_cast<std::int32_t>(sec), usec);
    }
    case PropertyList::Type::Data: {
        const auto* data = value.dataValue();
        return plist_new_data(reinterpret_cast<const char*>(data->data()), data->size());
    }
    case PropertyList::Type::Array: {
        // The array takes over each child appended to it. Skipped nulls close the gap, so [1,
        // null, 2] is written as [1, 2] and later indexes shift.
        plist_t node = plist_new_array();
        for (const auto& item : *value.arrayValue())
            if (plist_t child = toNode(item)) plist_array_append_item(node, child);
        return node;
    }
    case PropertyList::Type::Dictionary: {
        // The dictionary owns its children likewise; a key whose value is null is absent from the
        // output.
        plist_t node = plist_new_dict();
        for (const auto& [key, item] : *value.dictionaryValue())
            if (plist_t child = toNode(item)) plist_dict_set_item(node, key.c_str(), child);
        return node;
    }
    }
    return nullptr;
}

bool startsWith(std::string_view bytes, std::string_view prefix) {
    // substr stops at the end of the text, so bytes shorter than the prefix compare unequal
    // instead of being read past their end.
    return bytes.substr(0, prefix.size()) == prefix;
}

// The encoding an XML declaration at the start names; nothing when it names none.
std::optional<std::string> declaredEncoding(std::string_view text) {
    // The declaration counts only from the very first byte; leading white space means none is
    // found.
    if (!startsWith(text, "<?xml")) return std::nullopt;
    const std::string_view declaration = text.substr(0, text.find("?>"));
    const auto at = declaration.find("encoding");
    if (at == std::string_view::npos) return std::nullopt;
    // Steps over the 8 letters of "encoding". From encoding="ISO-8859-1" the loop then drops the
    // "=", the quote is noted, and ISO-8859-1 is what remains up to the same quote.
    auto rest = declaration.substr(at + 8);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '=' || rest.front() == '\t'))
        rest.remove_prefix(1);
    if (rest.empty() || (rest.front() != '"' && rest.front() != '\'')) return std::nullopt;
    const char quote = rest.front();
    rest.remove_prefix(1);
    const auto end = rest.find(quote);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(rest.substr(0, end));
}

// Whether ICU knows the encoding and it writes the ASCII letters one byte each, as an encoding
// that a declaration can be read in does.
bool isByteWide(const char* encoding) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(encoding, &status);
    // An unknown name passes as byte-wide so that toUtf8() gets it and refuses it; false here
    // would have the text taken as UTF-8.
    if (U_FAILURE(status)) return true;
    // UTF-16 has a smallest character of two bytes and so fails, ISO-8859-1 has one byte and
    // passes.
    const bool byteWide = ucnv_getMinCharSize(converter) == 1;
    ucnv_close(converter);
    return byteWide;
}

// The text converted to UTF-8 by ICU; nothing when it is not valid in its encoding or the
// encoding is unknown.
std::optional<std::string> toUtf8(std::string_view bytes, const char* encoding) {
    // One status runs through all the ICU calls and is tested after the steps that can fail; the
    // owning pointers close the converters on every early return.
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(encoding, &status);
    if (U_FAILURE(status)) return std::nullopt;
    std::unique_ptr<UConverter, void (*)(UConverter*)> owned(converter, ucnv_close);
    // By default ICU puts a substitute character in place of invalid bytes. Stopping instead turns
    // them into an error, so damaged text is refused rather than altered.
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;
    // Two units of UTF-16 per byte at most, three bytes of UTF-8 per unit at most.
    std::u16string units(2 * bytes.size() + 1, u'\0');
    // The count is in UTF-16 units without the terminator, for which the buffer has one extra
    // place.
    const auto count = ucnv_toUChars(converter, units.data(), static_cast<std::int32_t>(units.size()),
                                     bytes.data(), static_cast<std::int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) return std::nullopt;
    UConverter* utf8 = ucnv_open("UTF-8", &status);
    if (U_FAILURE(status)) return std::nullopt;
    std::unique_ptr<UConverter, void (*)(UConverter*)> ownedUtf8(utf8, ucnv_close);
    ucnv_setFromUCallBack(utf8, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // A character outside the basic plane takes two units and four bytes, so three bytes per unit
    // covers it too.
    std::string out(static_cast<std::size_t>(count) * 3 + 1, '\0');
    const auto length = ucnv_fromUChars(utf8, out.data(), static_cast<std::int32_t>(out.size()), units.data(),
                                        count, &status);
    if (U_FAILURE(status)) return std::nullopt;
    // Cuts the buffer down to the bytes written, dropping the spare room and the terminator.
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// An XML property list as UTF-8 without a byte-order mark, as libplist reads it: the Mac's reader
// takes UTF-16 and UTF-32 told by their mark, UTF-8 with or without one, and whatever encoding
// the declaration names. The declaration is left as it is; libplist reads none.
std::optional<std::string> xmlAsUtf8(std::string_view bytes) {
    // Marks with zero bytes in them are given with their length, since a view made from the bare
    // literal would end at the first zero.
    struct Mark {
        std::string_view bytes;
        const char* encoding;
    };
    // UTF-32LE's mark begins with UTF-16LE's, so it is looked for first.
    static constexpr Mark marks[] = {
        {std::string_view("\xff\xfe\0\0", 4), "UTF-32LE"},
        {std::string_view("\0\0\xfe\xff", 4), "UTF-32BE"},
        {"\xef\xbb\xbf", "UTF-8"},
        {"\xff\xfe", "UTF-16LE"},
        {"\xfe\xff", "UTF-16BE"},
    };
    for (const Mark& mark : marks) {
        if (!startsWith(bytes, mark.bytes)) continue;
        const std::string_view text = bytes.substr(mark.bytes.size());
        if (std::string_view(mark.encoding) == "UTF-8") return std::string(text);
        // A mark settles the encoding: the declaration is not consulted after it.
        return toUtf8(text, mark.encoding);
    }
    // Reached without a mark. No declaration, or one naming UTF-8, returns the bytes unchanged and
    // unchecked by ICU.
    const auto declared = declaredEncoding(bytes);
    if (!declared || AsciiCase::sameLetters(*declared, "UTF-8") || AsciiCase::sameLetters(*declared, "UTF8"))
        return std::string(bytes);
    // A declaration read byte by byte was not written in UTF-16 or UTF-32, whatever it says: the
    // text is taken as UTF-8, as before.
    if (!isByteWide(declared->c_str())) return std::string(bytes);
    // In ISO-8859-1 the byte E9 becomes C3 A9; bytes invalid in the declared encoding give
    // nothing.
    return toUtf8(bytes, declared->c_str());
}
} // namespace

// An unreadable file and an unparsable one give the same empty answer.
std::optional<PropertyList> PropertyList::read(const std::string& path) {
    // Read as any regular file is: a pipe in the list's place is refused, not waited on.
    const std::optional<std::string> bytes = FileManager::defaultManager().contentsAtPath(path);
    if (!bytes) return std::nullopt;
    return parse(*bytes);
}

std::optional<PropertyList> PropertyList::parse(const std::string& bytes) {
    // libplist takes the length as 32 bits, so a larger input would be cut short by the cast
    // below.
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    std::optional<std::string> text;
    // Binary lists skip the conversion, which would damage them. For the rest, input consisting of
    // a mark alone leaves empty text and is refused.
    if (!startsWith(bytes, "bplist")) {
        text = xmlAsUtf8(bytes);
        if (!text || text->empty()) return std::nullopt;
    }
    const std::string& input = text ? *text : bytes;
    plist_t raw = nullptr;
    plist_from_memory(input.data(), static_cast<std::uint32_t>(input.size()), &raw);
    // Success is judged by the node alone: it stays null when nothing could be parsed.
    if (!raw) return std::nullopt;
    Node node(raw);
    return fromNode(node.get());
}

// A Null value has no node and gives an empty string, which write() takes as failure.
std::string PropertyList::serialize(Format format) const {
    Node node(toNode(*this));
    if (!node) return "";
    char* out = nullptr;
    std::uint32_t length = 0;
    std::string bytes;
    if (format == Format::XML) {
        plist_to_xml(node.get(), &out, &length);
        // Copied by length, since a binary list contains zero bytes, and before libplist's own
        // function frees the buffer.
        if (out) bytes.assign(out, length);
        plist_to_xml_free(out);
    } else {
        plist_to_bin(node.get(), &out, &length);
        if (out) bytes.assign(out, length);
        plist_to_bin_free(out);
    }
    return bytes;
}

bool PropertyList::write(const std::string& path, Format format) const {
    const std::string bytes = serialize(format);
    // Tested before the file is opened, because opening truncates it: a value that cannot be
    // written leaves an existing file as it was.
    if (bytes.empty()) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the last buffered bytes, so a full disk may show only here; the result is
    // read afterwards for that reason.
    out.close();
    return !out.fail();
}

PropertyList::Type PropertyList::type() const {
    // The enumerators of Type must stand in the same order as the alternatives of value_; change
    // both together.
    return static_cast<Type>(value_.index());
}

// No conversion between types: an Integer 1 is not a Bool here.
std::optional<bool> PropertyList::boolValue() const {
    if (const auto* v = std::get_if<bool>(&value_)) return *v;
    return std::nullopt;
}

std::optional<std::int64_t> PropertyList::intValue() const {
    if (const auto* v = std::get_if<std::int64_t>(&value_)) return *v;
    return std::nullopt;
}

std::optional<double> PropertyList::realValue() const {
    if (const auto* v = std::get_if<double>(&value_)) return *v;
    // An integer is accepted as a real, exact up to 2^53 and rounded beyond. The reverse does not
    // hold: intValue() gives nothing for a Real 2.0.
    if (const auto* v = std::get_if<std::int64_t>(&value_)) return static_cast<double>(*v);
    return std::nullopt;
}

std::optional<std::string> PropertyList::stringValue() const {
    if (const auto* v = std::get_if<std::string>(&value_)) return *v;
    return std::nullopt;
}

std::optional<PropertyList::Date> PropertyList::dateValue() const {
    if (const auto* v = std::get_if<Date>(&value_)) return *v;
    return std::nullopt;
}

// This and the container accessors below point into the value itself, without a copy, so the
// pointer ends with the value or when another type is assigned to it.
const PropertyList::Data* PropertyList::dataValue() const {
    return std::get_if<Data>(&value_);
}
const PropertyList::Array* PropertyList::arrayValue() const {
    return std::get_if<Array>(&value_);
}
const PropertyList::Dictionary* PropertyList::dictionaryValue() const {
    return std::get_if<Dictionary>(&value_);
}
PropertyList::Array* PropertyList::arrayValue() {
    return std::get_if<Array>(&value_);
}
PropertyList::Dictionary* PropertyList::dictionaryValue() {
    return std::get_if<Dictionary>(&value_);
}

// A missing key and a value that is no dictionary both give null, so the keyed getters below work
// on any value without a check first.
const PropertyList* PropertyList::get(const std::string& key) const {
    const auto* dict = dictionaryValue();
    if (!dict) return nullptr;
    auto it = dict->find(key);
    return it == dict->end() ? nullptr : &it->second;
}

std::string PropertyList::string(const std::string& key, const std::string& fallback) const {
    const auto* v = get(key);
    // Looks into the variant directly, so the text is copied once, on return.
    const auto* s = v ? std::get_if<std::string>(&v->value_) : nullptr;
    return s ? *s : fallback;
}

// The fallback serves for a missing key and for a wrong type alike, so a caller cannot tell the
// two apart.
std::int64_t PropertyList::integer(const std::string& key, std::int64_t fallback) const {
    const auto* v = get(key);
    return v ? v->intValue().value_or(fallback) : fallback;
}

// Takes integers too, through realValue(): a stored 3 is read as 3.0.
double PropertyList::real(const std::string& key, double fallback) const {
    const auto* v = get(key);
    return v ? v->realValue().value_or(fallback) : fallback;
}

bool PropertyList::boolean(const std::string& key, bool fallback) const {
    const auto* v = get(key);
    return v ? v->boolValue().value_or(fallback) : fallback;
}

// Null means a missing key or another type; an empty array gives a pointer.
const PropertyList::Array* PropertyList::array(const std::string& key) const {
    const auto* v = get(key);
    return v ? v->arrayValue() : nullptr;
}

const PropertyList::Dictionary* PropertyList::dictionary(const std::string& key) const {
    const auto* v = get(key);
    return v ? v->dictionaryValue() : nullptr;
}

void PropertyList::set(const std::string& key, PropertyList value) {
    // A fresh Null value turns into a dictionary on the first set, while a value of another type
    // is left unchanged and the new entry is dropped.
    if (isNull()) value_ = Dictionary{};
    if (auto* dict = dictionaryValue()) dict->insert_or_assign(key, std::move(value));
}
