#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>

namespace Kofafm {

/// An ordered set of ids. Those of one store mostly lie close together, so neighbours share a word of bits
/// where a std::set would spend a node on each.
class LogIdSet {
    using Word = std::uint64_t;
    using Words = std::map<long, Word>;  ///< By their lowest id; none is 0.

public:
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = long;
        using difference_type = std::ptrdiff_t;

        iterator() = default;
        explicit iterator(Words::const_iterator word) : m_word(word) {}

        long operator*() const { return m_word->first + std::countr_zero(ahead()); }
        iterator& operator++() {
            m_passed |= bitOf(**this);
            if (ahead() == 0) {
                *this = iterator(std::next(m_word));
            }
            return *this;
        }
        iterator operator++(int) {
            const iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator&) const = default;

    private:
        Word ahead() const { return m_word->second & ~m_passed; }

        Words::const_iterator m_word;
        Word m_passed = 0;
    };

    iterator begin() const { return iterator(m_words.begin()); }
    iterator end() const { return iterator(m_words.end()); }
    bool empty() const { return m_size == 0; }
    std::size_t size() const { return m_size; }

    bool contains(long id) const {
        const auto word = m_words.find(baseOf(id));
        return word != m_words.end() && (word->second & bitOf(id)) != 0;
    }

    void insert(long id) {
        // Ids mostly come in ascending order, and then need no search.
        const auto hint = m_words.empty() ? m_words.end() : std::prev(m_words.end());
        Word& word = m_words.try_emplace(hint, baseOf(id))->second;
        m_size += (word & bitOf(id)) == 0 ? 1 : 0;
        word |= bitOf(id);
    }

    /// Answers whether the id was there.
    bool erase(long id) {
        const auto word = m_words.find(baseOf(id));
        if (word == m_words.end() || (word->second & bitOf(id)) == 0) {
            return false;
        }
        if ((word->second &= ~bitOf(id)) == 0) {
            m_words.erase(word);
        }
        --m_size;
        return true;
    }

private:
    static constexpr long kPlaceInWord = 63;

    static long baseOf(long id) { return id & ~kPlaceInWord; }
    static Word bitOf(long id) { return Word{1} << (id & kPlaceInWord); }

    Words m_words;
    std::size_t m_size = 0;
};

}  // namespace Kofafm
