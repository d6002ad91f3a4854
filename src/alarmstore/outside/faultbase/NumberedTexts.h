#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <memory_resource>
#include <span>
#include <string_view>
#include <vector>

namespace Kofafm {

struct NumberedText {
    long number;
    std::string_view text;
};

/// Texts under numbers that run from 1 with few gaps, found by either. A text costs about
/// 40 bytes beside its own, a third of what a pair of standard maps would take. Not thread-safe.
class NumberedTexts {
public:
    static constexpr long kNone = 0;

    /// One above the highest number.
    long nextNumber() const { return static_cast<long>(m_texts.size()) + 1; }
    /// Empty for an unknown number.
    std::string_view textOf(long number) const;
    /// The lowest number of the text, or kNone.
    long numberOf(std::string_view text) const;

    /// The lowest number of the text, which gets nextNumber() if it has none.
    long add(std::string_view text);
    /// The number is at least nextNumber().
    void append(const NumberedText& entry);
    /// Gives known numbers, which come in ascending order, other texts. Takes time in proportion to all
    /// texts.
    void replace(std::span<const NumberedText> entries);
    /// Forgets the numbers from `end` on. Takes as long.
    void keepBelow(long end);

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t number = kNone;
    };

    struct Text {
        const char* bytes = nullptr;  ///< Null in a gap.
        std::uint32_t size = 0;
        std::uint32_t hash = 0;
    };

    long numberOf(std::string_view text, std::uint32_t hash) const;
    void append(const NumberedText& entry, std::uint32_t hash);
    void index(long number);
    void indexAll();

    /// The text of number N stands at N - 1.
    std::deque<Text> m_texts;
    std::unique_ptr<std::pmr::monotonic_buffer_resource> m_bytes =
        std::make_unique<std::pmr::monotonic_buffer_resource>();
    /// An open hash table with linear probing. Its size is a power of two, and at most half of it is used.
    std::vector<Slot> m_slots = std::vector<Slot>(1);
};

}  // namespace Kofafm
