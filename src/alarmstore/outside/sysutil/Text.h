#pragma once

#include <set>
#include <string>
#include <string_view>

#include "alarmstore/outside/Export.h"

namespace Kofafm {

/// The decimal number at the front of a text, after blanks; 0 when there is none, and the nearest limit when
/// it is out of range.
ALARMSTORE_PLATFORM_API long StringToLong(std::string_view text);

inline std::string LongToString(long value) {
    return std::to_string(value);
}

/// The ids separated by commas.
ALARMSTORE_PLATFORM_API std::string Set2String(const std::set<long>& ids);

/// Replaces the first occurrence of `from`, if there is one and it is not empty.
ALARMSTORE_PLATFORM_API void replaceStrFirst(std::string& text, std::string_view from, std::string_view to);

/// Whether a text is UTF-8 without NUL bytes, which every database takes as it is.
ALARMSTORE_PLATFORM_API bool isStorableText(std::string_view text);

/// The text with U+FFFD in place of each byte that keeps it from being storable.
ALARMSTORE_PLATFORM_API std::string toStorableText(std::string_view text);

/// The text with a question mark in place of each character, and each stray byte, that is not ASCII.
ALARMSTORE_PLATFORM_API std::string toAsciiText(std::string_view text);

}  // namespace Kofafm
