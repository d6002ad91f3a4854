#pragma once

#include <ace/Recursive_Thread_Mutex.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <utility>
#include <vector>

#include "alarmstore/curalarm/tables/NodePool.h"

namespace Kofafm {

/// A chained hash table for many threads, keyed by the non-negative long that KeyOf reads from a value.
///
/// Each run of buckets is guarded by one recursive mutex, its stripe, and an iterator holds the stripe of the
/// bucket that it stands on. No operation holds two stripes at once. A caller that keeps one iterator while
/// it looks up another key does, in no fixed order, and two such callers deadlock.
template <class Value, class KeyOf>
class FMStripedHashMap {
    struct Node {
        long key;  // Here as well as in the value, so that a search touches nothing but nodes.
        Node* next;
        Value value;
    };

    struct Stripe {
        ACE_Recursive_Thread_Mutex mutex;
        NodePool<Node> nodes;
    };

public:
    class iterator {
    public:
        iterator() = default;
        iterator(const iterator& other)
            : m_table(other.m_table), m_node(other.m_node), m_bucket(other.m_bucket) {
            if (m_node != nullptr) {
                stripe().acquire();
            }
        }
        iterator(iterator&& other) noexcept
            : m_table(other.m_table),
              m_node(std::exchange(other.m_node, nullptr)),
              m_bucket(other.m_bucket) {}
        iterator& operator=(iterator other) noexcept {
            std::swap(m_table, other.m_table);
            std::swap(m_node, other.m_node);
            std::swap(m_bucket, other.m_bucket);
            return *this;
        }
        ~iterator() { release(); }

        /// False at the end.
        explicit operator bool() const { return m_node != nullptr; }
        bool operator==(const iterator& other) const { return m_node == other.m_node; }
        Value& operator*() const { return m_node->value; }
        Value* operator->() const { return &m_node->value; }

        iterator& operator++() {
            settleOn(m_node->next);
            return *this;
        }

        /// Gives the stripe back; the iterator is then at the end.
        void release() {
            if (std::exchange(m_node, nullptr) != nullptr) {
                stripe().release();
            }
        }

    private:
        friend class FMStripedHashMap;

        /// Takes over the bucket's stripe, which the caller holds.
        iterator(FMStripedHashMap* table, Node* node, std::size_t bucket)
            : m_table(table), m_node(node), m_bucket(bucket) {}

        ACE_Recursive_Thread_Mutex& stripe() const { return m_table->stripeOfBucket(m_bucket).mutex; }

        /// With the stripe held: stands on `node`, or without one on the first node of a later bucket.
        void settleOn(Node* node) {
            for (m_node = node; m_node == nullptr; m_node = m_table->m_buckets[m_bucket]) {
                ACE_Recursive_Thread_Mutex& held = stripe();
                if (++m_bucket == m_table->m_buckets.size()) {
                    held.release();
                    return;
                }
                if (&stripe() != &held) {
                    held.release();
                    stripe().acquire();
                }
            }
        }

        FMStripedHashMap* m_table = nullptr;
        Node* m_node = nullptr;
        std::size_t m_bucket = 0;
    };

    /// There is always at least one bucket, and never more stripes than buckets.
    FMStripedHashMap(std::size_t buckets, std::size_t stripes)
        : m_buckets(std::max<std::size_t>(buckets, 1)),
          m_bucketsPerStripe(divideRoundingUp(m_buckets.size(), stripes)),
          m_stripes(divideRoundingUp(m_buckets.size(), m_bucketsPerStripe)) {}

    ~FMStripedHashMap() {
        for (Node* node : m_buckets) {
            while (node != nullptr) {
                std::destroy_at(std::exchange(node, node->next));
            }
        }
    }

    /// Sets memory aside for so many values, before the table is shared.
    void addRoom(std::size_t values) {
        for (Stripe& stripe : m_stripes) {
            stripe.nodes.addRoom(divideRoundingUp(values, m_stripes.size()));
        }
    }

    /// Takes no stripe, and may lag behind changes in progress.
    std::size_t size() const { return m_size.load(std::memory_order_relaxed); }
    std::size_t stripeCount() const { return m_stripes.size(); }

    iterator begin() {
        stripeOfBucket(0).mutex.acquire();
        iterator first(this, nullptr, 0);
        first.settleOn(m_buckets.front());
        return first;
    }
    iterator end() { return {}; }

    iterator find(long key) {
        if (key < 0) {
            return end();
        }
        const std::size_t bucket = lockBucketOf(key);
        if (Node* node = search(bucket, key)) {
            return {this, node, bucket};
        }
        stripeOfBucket(bucket).mutex.release();
        return end();
    }

    /// Answers whether the value went in, and where its key now stands.
    std::pair<bool, iterator> insert(Value value) {
        const long key = KeyOf()(value);
        const std::size_t bucket = lockBucketOf(key);
        if (Node* node = search(bucket, key)) {
            return {false, iterator(this, node, bucket)};
        }
        return {true, push(bucket, key, std::move(value))};
    }

    /// For a key that is known to be absent.
    void insertWithoutCheck(Value value) {
        const long key = KeyOf()(value);
        push(lockBucketOf(key), key, std::move(value));
    }

    /// Erases in the midst of a walk, and answers the next position.
    iterator erase(iterator position) {
        if (position) {
            position.settleOn(unlink(position));
        }
        return position;
    }

    /// Erases, and releases `position`, without looking for a successor.
    void remove(iterator& position) {
        unlink(position);
        position.release();
    }

private:
    static std::size_t divideRoundingUp(std::size_t total, std::size_t parts) {
        return (total + parts - 1) / parts;
    }

    Stripe& stripeOfBucket(std::size_t bucket) { return m_stripes[bucket / m_bucketsPerStripe]; }

    std::size_t lockBucketOf(long key) {
        const std::size_t bucket = static_cast<std::size_t>(key) % m_buckets.size();
        stripeOfBucket(bucket).mutex.acquire();
        return bucket;
    }

    Node* search(std::size_t bucket, long key) const {
        Node* node = m_buckets[bucket];
        while (node != nullptr && node->key != key) {
            node = node->next;
        }
        return node;
    }

    iterator push(std::size_t bucket, long key, Value value) {
        m_buckets[bucket] = stripeOfBucket(bucket).nodes.make({key, m_buckets[bucket], std::move(value)});
        m_size.fetch_add(1, std::memory_order_relaxed);
        return {this, m_buckets[bucket], bucket};
    }

    /// Frees the node, and answers the one that followed it in its chain.
    Node* unlink(const iterator& position) {
        Node** link = &m_buckets[position.m_bucket];
        while (*link != position.m_node) {
            link = &(*link)->next;
        }
        stripeOfBucket(position.m_bucket).nodes.destroy(std::exchange(*link, position.m_node->next));
        m_size.fetch_sub(1, std::memory_order_relaxed);
        return *link;
    }

    std::vector<Node*> m_buckets;  ///< Each owns its chain.
    const std::size_t m_bucketsPerStripe;
    std::vector<Stripe> m_stripes;
    std::atomic<std::size_t> m_size = 0;
};

}  // namespace Kofafm
