#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace Kofafm {

/// Keeps the smallest (key, value) pairs that it is given, up to a capacity.
class FMBoundedHeap {
public:
    using Pair = std::pair<long, long>;

    explicit FMBoundedHeap(std::size_t capacity) : m_capacity(capacity) { m_pairs.reserve(capacity); }

    void push(long key, long value) {
        const Pair pair(key, value);
        if (m_pairs.size() < m_capacity) {
            m_pairs.push_back(pair);
            std::ranges::push_heap(m_pairs);
        } else if (m_capacity != 0 && pair < m_pairs.front()) {
            std::ranges::pop_heap(m_pairs);
            m_pairs.back() = pair;
            std::ranges::push_heap(m_pairs);
        }
    }

    /// The pairs held, ascending. Nothing is pushed after this.
    const std::vector<Pair>& sort() {
        std::ranges::sort_heap(m_pairs);
        return m_pairs;
    }

private:
    const std::size_t m_capacity;
    std::vector<Pair> m_pairs;  ///< A heap with the largest pair in front.
};

}  // namespace Kofafm
