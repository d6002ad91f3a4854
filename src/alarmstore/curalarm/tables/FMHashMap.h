#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "alarmstore/curalarm/tables/NodePool.h"

namespace Kofafm {

/// Gives a key its bucket. The order of the dump files follows from it.
struct FMStringHash {
    static constexpr std::uint32_t kBuckets = 5000;

    std::uint32_t operator()(std::string_view key) const {
        constexpr unsigned kShift = 6;
        constexpr std::uint32_t kLowBits = 0x3F;
        constexpr std::uint32_t kReduceAbove = 1'000'000;

        std::uint32_t hash = 0;
        for (const char character : key) {
            const auto signExtended = static_cast<std::uint32_t>(static_cast<signed char>(character));
            hash = (hash & kLowBits) ^ (hash << kShift) ^ signExtended;
            hash = hash > kReduceAbove ? hash % kBuckets : hash;
        }
        return hash % kBuckets;
    }
};

/// All that a table computes from a key, so that it is done once, and before the table's owner locks.
struct KeyHash {
    explicit KeyHash(std::string_view key)
        : bucket(FMStringHash{}(key)),
          fingerprint(static_cast<std::uint16_t>(std::hash<std::string_view>{}(key))) {}

    std::uint32_t bucket;
    std::uint16_t fingerprint;
};

/// A hash table of values that hold their own key string, to which KeyOf gives a reference. It takes no lock.
///
/// A walk goes by ascending bucket, and within one from the newest value to the oldest. Removing a value
/// invalidates the iterators of its bucket; the other values themselves never move.
template <class Value, class KeyOf>
class FMHashMap {
    /// The number of buckets is fixed, so they grow long. A search reads the fingerprints, which lie side by
    /// side, and hardly ever a value other than the one that it wants. Both vectors have the newest last.
    struct Bucket {
        /// Most searches are for a new key. Without an early exit, this loop compiles to vector instructions.
        bool mayHold(std::uint16_t wanted) const {
            std::uint16_t found = 0;
            for (const std::uint16_t fingerprint : fingerprints) {
                found |= static_cast<std::uint16_t>(fingerprint == wanted);
            }
            return found != 0;
        }

        std::vector<std::uint16_t> fingerprints;
        std::vector<Value*> values;  ///< From the pool.
    };

public:
    class iterator {
    public:
        iterator() = default;

        const Value& operator*() const { return *m_table->m_buckets[m_bucket].values[m_index]; }
        const Value* operator->() const { return &**this; }
        iterator& operator++() {
            return *this = m_index > 0 ? iterator(m_table, m_bucket, m_index - 1)
                                       : m_table->firstFrom(m_bucket + 1);
        }
        bool operator==(const iterator&) const = default;

    private:
        friend FMHashMap;
        iterator(const FMHashMap* table, std::size_t bucket, std::size_t index)
            : m_table(table), m_bucket(bucket), m_index(index) {}

        const FMHashMap* m_table = nullptr;
        std::size_t m_bucket = 0;
        std::size_t m_index = 0;
    };

    FMHashMap() = default;
    FMHashMap(const FMHashMap&) = delete;
    FMHashMap& operator=(const FMHashMap&) = delete;
    ~FMHashMap() { clear(); }

    /// Sets memory aside for so many values.
    void addRoom(std::size_t values) {
        m_pool.addRoom(values);
        // Twice the average, as keys do not spread evenly.
        for (Bucket& bucket : m_buckets) {
            bucket.values.reserve(2 * values / m_buckets.size());
            bucket.fingerprints.reserve(bucket.values.capacity());
        }
    }

    std::size_t size() const { return m_size; }
    iterator begin() const { return firstFrom(0); }
    iterator end() const { return {}; }

    /// The newest value with the key.
    iterator find(std::string_view key) const { return find(key, KeyHash(key)); }
    iterator find(std::string_view key, KeyHash hash) const {
        const Bucket& bucket = m_buckets[hash.bucket];
        if (!bucket.mayHold(hash.fingerprint)) {
            return end();
        }
        const auto last = bucket.fingerprints.rend();
        for (auto at = bucket.fingerprints.rbegin(); (at = std::find(at, last, hash.fingerprint)) != last;
             ++at) {
            const auto index = static_cast<std::size_t>(last - at) - 1;
            if (KeyOf{}(*bucket.values[index]) == key) {
                return {this, hash.bucket, index};
            }
        }
        return end();
    }

    /// Answers whether the value went in, and the value that has its key now.
    std::pair<bool, iterator> insert_unique(Value value) {
        const KeyHash hash(KeyOf{}(value));
        if (const iterator present = find(KeyOf{}(value), hash); present != end()) {
            return {false, present};
        }
        return {true, insert_equal(std::move(value), hash)};
    }

    /// Inserts without looking for the key.
    iterator insert_equal(Value value) {
        const KeyHash hash(KeyOf{}(value));
        return insert_equal(std::move(value), hash);
    }
    iterator insert_equal(Value value, KeyHash hash) {
        Bucket& bucket = m_buckets[hash.bucket];
        bucket.values.push_back(m_pool.make(std::move(value)));
        bucket.fingerprints.push_back(hash.fingerprint);
        ++m_size;
        return {this, hash.bucket, bucket.values.size() - 1};
    }

    /// Takes a value out, without the search for its successor that erase makes. Nothing at the end.
    std::optional<Value> extract(iterator at) {
        if (at == end()) {
            return std::nullopt;
        }
        Bucket& bucket = m_buckets[at.m_bucket];
        const auto index = static_cast<std::ptrdiff_t>(at.m_index);
        std::optional<Value> value = std::move(*bucket.values[at.m_index]);
        m_pool.destroy(bucket.values[at.m_index]);
        bucket.values.erase(bucket.values.begin() + index);
        bucket.fingerprints.erase(bucket.fingerprints.begin() + index);
        --m_size;
        return value;
    }

    void erase(std::string_view key) { extract(find(key)); }
    /// Answers the successor.
    iterator erase(iterator at) {
        iterator next = at;
        if (at != end()) {
            ++next;
            extract(at);
        }
        return next;
    }

    /// Moves the value of `oldKey`, if there is one, to `newKey`. When another value has that key, the other
    /// stays and the moved one is gone, after `onLoss(moved, other)`.
    template <class OnLoss>
    void rekey(std::string_view oldKey, const std::string& newKey, OnLoss onLoss) {
        if (std::optional<Value> moved = extract(find(oldKey))) {
            KeyOf{}(*moved) = newKey;
            if (const auto [inserted, other] = insert_unique(*moved); !inserted) {
                onLoss(*moved, *other);
            }
        }
    }

    void clear() {
        for (Bucket& bucket : m_buckets) {
            for (Value* value : bucket.values) {
                m_pool.destroy(value);
            }
            bucket.values.clear();
            bucket.fingerprints.clear();
        }
        m_size = 0;
    }

private:
    iterator firstFrom(std::size_t bucket) const {
        for (; bucket < m_buckets.size(); ++bucket) {
            if (const std::size_t count = m_buckets[bucket].values.size(); count > 0) {
                return {this, bucket, count - 1};
            }
        }
        return end();
    }

    NodePool<Value> m_pool;
    std::vector<Bucket> m_buckets = std::vector<Bucket>(FMStringHash::kBuckets);
    std::size_t m_size = 0;
};

/// The KeyOf for a value whose key is its member `key`.
struct KeyMember {
    auto& operator()(auto& value) const { return value.key; }
};

}  // namespace Kofafm
