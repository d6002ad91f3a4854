/*
 * Reads numbers from text and fits text for storage. The test and the repair share storableLength,
 * so isStorableText accepts exactly what toStorableText returns unchanged. That function skips
 * ASCII by words and then goes on by characters, with characterLength as the judge of each.
 * toAsciiText relies on the same judge, which is why a NUL becomes a question mark there although
 * it is ASCII.
 */
#include "alarmstore/outside/sysutil/Text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

namespace Kofafm {
namespace {

constexpr std::string_view kBlanks = " \t\n\v\f\r";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

struct ByteRange {
    unsigned char lowest;
    unsigned char highest;

    bool contains(char byte) const {
        const auto value = static_cast<unsigned char>(byte);
        return value >= lowest && value <= highest;
    }
};

constexpr ByteRange kAsciiButNul{0x01, 0x7F};
constexpr ByteRange kContinuation{0x80, 0xBF};

struct Sequence {
    ByteRange first;
    ByteRange second;
    std::size_t length;
};

/// Well-formed UTF-8 (RFC 3629). The second byte rules out overlong forms, surrogates and what lies beyond
/// U+10FFFF.
constexpr Sequence kSequences[] = {
    {{0xC2, 0xDF}, kContinuation, 2}, {{0xE0, 0xE0}, {0xA0, 0xBF}, 3},  {{0xE1, 0xEC}, kContinuation, 3},
    {{0xED, 0xED}, {0x80, 0x9F}, 3},  {{0xEE, 0xEF}, kContinuation, 3}, {{0xF0, 0xF0}, {0x90, 0xBF}, 4},
    {{0xF1, 0xF3}, kContinuation, 4}, {{0xF4, 0xF4}, {0x80, 0x8F}, 4},
};

/// The length of the storable character at the front of a text that is not empty; 0 when there is none.
std::size_t characterLength(std::string_view text) {
    if (kAsciiButNul.contains(text[0])) {
        return 1;
    }
    for (const auto& [first, second, length] : kSequences) {
        // The size is tested before the second byte is read, so a sequence cut off at the end of
        // the text counts as not storable.
        if (first.contains(text[0]) && text.size() >= length && second.contains(text[1])) {
            const auto continues = [](char byte) { return kContinuation.contains(byte); };
            return std::ranges::all_of(text.substr(2, length - 2), continues) ? length : 0;
        }
    }
    return 0;
}

/// How far a text is ASCII without NUL, in whole words. Nearly all text is, and a word is tested at once.
std::size_t asciiWordsLength(std::string_view text) {
    constexpr std::uint64_t kLowBits = 0x0101'0101'0101'0101;
    constexpr std::uint64_t kHighBits = 0x8080'8080'8080'8080;
    std::size_t length = 0;
    // Bytes 0x01 to 0x7F lose 1 without a borrow and keep their high bit clear, so a word without
    // NUL or non-ASCII bytes always passes. A tail shorter than eight bytes is left to the caller.
    for (std::uint64_t word = 0; text.size() - length >= sizeof word; length += sizeof word) {
        std::memcpy(&word, text.data() + length, sizeof word);
        // The subtraction sets the high bit of a NUL byte.
        if (((word | (word - kLowBits)) & kHighBits) != 0) {
            break;
        }
    }
    return length;
}

/// How far a text is storable.
std::size_t storableLength(std::string_view text) {
    std::size_t length = asciiWordsLength(text);
    while (length < text.size()) {
        const std::size_t next = characterLength(text.substr(length));
        if (next == 0) {
            break;
        }
        length += next;
    }
    return length;
}

}  // namespace

long StringToLong(std::string_view text) {
    // A text of blanks alone gives npos, which min turns into the full size, so that the whole
    // text is removed.
    text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
    // from_chars accepts a minus sign but no plus. "+5" gives 5, while "+-5" keeps its plus and
    // gives 0 instead of -5.
    if (text.starts_with('+') && !text.starts_with("+-")) {
        text.remove_prefix(1);
    }
    long value = 0;
    // Without digits from_chars leaves `value` at 0, and it stops at the first other character:
    // "12ab" gives 12.
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc::result_out_of_range) {
        return text.starts_with('-') ? std::numeric_limits<long>::min() : std::numeric_limits<long>::max();
    }
    return value;
}

std::string Set2String(const std::set<long>& ids) {
    std::string text;
    for (const long id : ids) {
        text += text.empty() ? "" : ",";
        text += LongToString(id);
    }
    return text;
}

void replaceStrFirst(std::string& text, std::string_view from, std::string_view to) {
    if (const auto at = text.find(from); at != std::string::npos && !from.empty()) {
        text.replace(at, from.size(), to);
    }
}

bool isStorableText(std::string_view text) {
    return storableLength(text) == text.size();
}

std::string toStorableText(std::string_view text) {
    std::string storable;
    // Each round copies the good part and replaces one bad byte, then tests again from the next
    // byte. The bytes E2 82 at the end of a text therefore become two replacement characters, not
    // one.
    for (auto good = storableLength(text); good < text.size(); good = storableLength(text)) {
        storable.append(text.substr(0, good)).append(kReplacementCharacter);
        text.remove_prefix(good + 1);
    }
    storable.append(text);
    return storable;
}

std::string toAsciiText(std::string_view text) {
    std::string ascii;
    while (!text.empty()) {
        const std::size_t length = characterLength(text);
        ascii += length == 1 ? text.front() : '?';
        // A length of 0 must still use up one byte, or the loop would never end.
        text.remove_prefix(std::max<std::size_t>(length, 1));
    }
    return ascii;
}

}  // namespace Kofafm
