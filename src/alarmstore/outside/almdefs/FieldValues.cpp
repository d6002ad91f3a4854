/*
 * Reads and writes the text columns of a record, including the two that pack many extension
 * parameters into one text. A parameter is written as its two index numbers and its value, so
 * index 3, 7 with value 42 becomes "3,7=42;". Packing walks the parameters of the record;
 * unpacking takes entries off the front of the text until it ends or an entry does not parse.
 */
#include "alarmstore/outside/almdefs/FieldValues.h"

#include <fmt/format.h>

#include <charconv>
#include <functional>
#include <iterator>

#include "alarmstore/outside/sysutil/Text.h"

namespace Kofafm {
namespace {

// Values are escaped, not counted: a length would go wrong when the driver replaces a byte that is not UTF-8.
constexpr char kAfterFirst = ',';
// Needs no escape inside a value: by then both index numbers have been read, and a value ends only
// at an unescaped semicolon.
constexpr char kAfterSecond = '=';
constexpr char kAfterValue = ';';
constexpr char kEscape = '\\';

void appendValue(std::string& packed, long value) {
    const fmt::format_int digits(value);
    packed.append(digits.data(), digits.size());
}

// The value a;b is written as a\;b, and a backslash is doubled, so takeValue can tell content from
// the end.
void appendValue(std::string& packed, std::string_view value) {
    for (const char character : value) {
        if (character == kAfterValue || character == kEscape) {
            packed += kEscape;
        }
        packed += character;
    }
}

// The returned view points into the caller's buffer and is good only until that changes. Without
// parameters the text is empty, which unpack takes as nothing to do.
template <class Parameters>
std::string_view pack(const Parameters& parameters, std::string& packed) {
    packed.clear();
    parameters.forEachParameter([&](ExtIndex index, const auto& value) {
        fmt::format_to(std::back_inserter(packed), "{}{}{}{}", index.first, kAfterFirst, index.second,
                       kAfterSecond);
        appendValue(packed, value);
        packed += kAfterValue;
    });
    return packed;
}

// From "12,7=x;" with a comma as terminator it takes 12 and leaves "7=x;". A sign, a missing
// number or one too large for unsigned fails. The text may already be shortened then, so the
// caller must stop.
bool takeIndex(std::string_view& packed, unsigned& index, char terminator) {
    const auto [end, error] = std::from_chars(packed.data(), packed.data() + packed.size(), index);
    packed.remove_prefix(static_cast<std::size_t>(end - packed.data()));
    if (error != std::errc() || !packed.starts_with(terminator)) {
        return false;
    }
    packed.remove_prefix(1);
    return true;
}

bool takeValue(std::string_view& packed, std::string& value) {
    value.clear();
    for (std::size_t i = 0; i < packed.size(); ++i) {
        if (packed[i] == kAfterValue) {
            packed.remove_prefix(i + 1);
            return true;
        }
        // The character after an escape is taken as it is, so an escaped semicolon does not end
        // the value.
        if (packed[i] == kEscape && i + 1 < packed.size()) {
            ++i;
        }
        value += packed[i];
    }
    // The text ended before a terminator, so the value may be cut short, and unpack drops it.
    return false;
}

template <class Parameters, class Convert>
void unpack(std::string_view packed, Parameters& parameters, Convert convert) {
    ExtIndex index{};
    std::string value;
    // The order of the calls is the order of the format, and the first failure ends the loop.
    // Entries read before it stay set.
    while (!packed.empty() && takeIndex(packed, index.first, kAfterFirst) &&
           takeIndex(packed, index.second, kAfterSecond) && takeValue(packed, value)) {
        // The record's own attributes are never packed; a damaged text must not overwrite them.
        if (!Parameters::isOwnAttribute(index)) {
            parameters.setValue(index.first, index.second, convert(value));
        }
    }
}

}  // namespace

// The buffer is used only for packed columns. The view may point into it or into the record, so
// both must outlive the result.
std::string_view getFieldText(const AlmRecord_t& record, const QZFMAlarmFieldProp& column,
                              std::string& buffer) {
    switch (column.dataType) {
        case FieldType::StrExtension:
            return record.strExtParams.text(column.extensionIndex);
        case FieldType::PackedIntExtensions:
            return pack(record.intExtParams, buffer);
        case FieldType::PackedStrExtensions:
            return pack(record.strExtParams, buffer);
        // Text and Fdn columns end here. A number column must not be passed, as its textField is
        // null.
        default:
            return record.*column.textField;
    }
}

void setFieldText(AlmRecord_t& record, const QZFMAlarmFieldProp& column, std::string_view text) {
    switch (column.dataType) {
        case FieldType::StrExtension:
            record.set(column.extensionIndex, text);
            break;
        // Packed values are added one by one; parameters that the text does not mention are not
        // reset here.
        case FieldType::PackedIntExtensions:
            unpack(text, record.intExtParams, StringToLong);
            break;
        case FieldType::PackedStrExtensions:
            unpack(text, record.strExtParams, std::identity());
            break;
        default:
            record.*column.textField = text;
    }
}

std::string formatField(const AlmRecord_t& record, const QZFMAlarmFieldProp& column) {
    std::string buffer;
    // The text is copied into a string because the view may point into the local buffer, which
    // ends with this function.
    return isNumber(column) ? LongToString(getFieldNumber(record, column))
                            : std::string(getFieldText(record, column, buffer));
}

}  // namespace Kofafm
