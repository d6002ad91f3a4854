#pragma once

#include <string>
#include <string_view>

#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/almdefs/FieldProperties.h"

/// A record's values by column. A column is read and written as a number or as a text, as isNumber says.
namespace Kofafm {

/// False for the FDN columns: a record holds those as text.
inline bool isNumber(const QZFMAlarmFieldProp& column) {
    return column.dataType == FieldType::Number || column.dataType == FieldType::IntExtension ||
           column.dataType == FieldType::Byte;
}

inline long getFieldNumber(const AlmRecord_t& record, const QZFMAlarmFieldProp& column) {
    switch (column.dataType) {
        case FieldType::Byte:
            return record.*column.byteField;
        case FieldType::Number:
            return record.*column.numberField;
        default:
            return record.get(column.extensionIndex);
    }
}

/// A byte column keeps the low 8 bits.
inline void setFieldNumber(AlmRecord_t& record, const QZFMAlarmFieldProp& column, long value) {
    switch (column.dataType) {
        case FieldType::Byte:
            record.*column.byteField = static_cast<signed char>(value);
            break;
        case FieldType::Number:
            record.*column.numberField = value;
            break;
        default:
            record.set(column.extensionIndex, value);
    }
}

/// The text lies in the record or, for packed parameters, in `buffer`. They are packed as
/// "FIRST,SECOND=VALUE;" each, with a backslash before each semicolon and backslash of a value.
ALARMSTORE_PLATFORM_API std::string_view getFieldText(const AlmRecord_t& record,
                                                      const QZFMAlarmFieldProp& column, std::string& buffer);

/// Packed parameters are added to those of the record, up to the first one that is damaged.
ALARMSTORE_PLATFORM_API void setFieldText(AlmRecord_t& record, const QZFMAlarmFieldProp& column,
                                          std::string_view text);

/// The value of any column, numbers in decimal.
ALARMSTORE_PLATFORM_API std::string formatField(const AlmRecord_t& record, const QZFMAlarmFieldProp& column);

}  // namespace Kofafm
