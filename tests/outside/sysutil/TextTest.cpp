/*
 * Tests the text helpers: reading numbers, replacing a first match, and turning arbitrary bytes
 * into UTF-8 that can be stored or into plain ASCII. Tables of inputs cover the borders of the
 * UTF-8 ranges.
 */
#include <gmock/gmock.h>

#include <limits>

#include "alarmstore/outside/sysutil/Text.h"

namespace Kofafm::test {
namespace {

using namespace std::string_literals;

TEST(Texts, ANumberIsReadFromTheFront) {
    // Leading blanks and one sign are accepted, and reading stops at the first other character. A
    // leading zero does not mean octal, and numbers too large for a long end at its limits.
    const std::pair<const char*, long> cases[] = {
        {"", 0},
        {"  ", 0},
        {"abc", 0},
        {"+-3", 0},
        {" \t-3", -3},
        {"+12ab", 12},
        {"010", 10},
        {"5000000000", 5'000'000'000},
        {"99999999999999999999", std::numeric_limits<long>::max()},
        {"-99999999999999999999", std::numeric_limits<long>::min()},
    };
    for (const auto& [text, number] : cases) {
        EXPECT_EQ(StringToLong(text), number) << text;
    }
}

TEST(Texts, OnlyTheFirstOccurrenceIsReplaced) {
    std::string text = "NE=1,NE=1";
    // An empty or absent search text changes nothing.
    replaceStrFirst(text, "", "x");
    replaceStrFirst(text, "NE=3", "x");
    replaceStrFirst(text, "NE=1", "NE=200");
    EXPECT_EQ(text, "NE=200,NE=1");
}

TEST(Texts, EachByteThatIsNotUtf8IsReplacedWhereverItStands) {
    // The number tells how many U+FFFD must appear, one for each byte of a bad sequence, and 0
    // means that the text is kept. NUL is valid UTF-8 but still counts as not storable.
    const std::pair<std::string, int> cases[] = {
        {"\x01\x7F", 0},
        {"\u0080\u07FF\u0800\uD7FF\uE000\U00010000\U0010FFFF", 0},
        {"\0"s, 1},
        {"\x80", 1},
        {"\xFF", 1},
        {"\xE2\x82", 2},          // cut short
        {"\xC0\xAF", 2},          // overlong
        {"\xE0\x9F\xBF", 3},      // overlong
        {"\xF0\x8F\xBF\xBF", 4},  // overlong
        {"\xED\xA0\x80", 3},      // a surrogate
        {"\xF4\x90\x80\x80", 4},  // beyond the last character
    };
    for (const auto& [bytes, replaced] : cases) {
        std::string stored = replaced == 0 ? bytes : "";
        for (int i = 0; i < replaced; ++i) {
            stored += "\uFFFD";
        }
        // ASCII is passed over a word at a time, so every place in a word is tried.
        for (std::string before; before.size() <= 2 * sizeof(long long); before += 'x') {
            // Text after the bytes shows that a sequence cut short does not swallow the characters
            // behind it.
            for (const std::string& after : {""s, " and more text"s}) {
                const std::string text = before + bytes + after;
                EXPECT_EQ(isStorableText(text), replaced == 0) << testing::PrintToString(text);
                EXPECT_EQ(toStorableText(text), before + stored + after);
            }
        }
    }
}

TEST(Texts, InAsciiEachOtherCharacterIsOneQuestionMark) {
    // The bell takes four bytes but gives one mark, a stray byte gives one too, and the line break
    // stays.
    EXPECT_EQ(toAsciiText("Köln\n€\U0001F514 \xFF."), "K?ln\n?? ?.");
}

}  // namespace
}  // namespace Kofafm::test
