#pragma once

#include <memory>
#include <utility>

#include "alarmstore/outside/sysutil/Locks.h"

namespace Kofafm {

/// Owns one value on behalf of the handles that share it, and counts them.
template <class T, class LockStrategy>
class FMCountable {
public:
    explicit FMCountable(std::unique_ptr<T> value)
        : m_value(std::move(value)), m_mutex(LockStrategy::nextMutex()) {}
    virtual ~FMCountable() = default;

    T& value() const { return *m_value; }

    void addReference() {
        const MutexGuard guard(m_mutex);
        ++m_count;
    }

    /// Answers how many references are left.
    long dropReference() {
        const MutexGuard guard(m_mutex);
        return m_count < 1 ? 0 : --m_count;
    }

    long count() const {
        const MutexGuard guard(m_mutex);
        return m_count;
    }

private:
    const std::unique_ptr<T> m_value;

    ACE_Thread_Mutex& m_mutex;
    long m_count = 0;
};

/// A counted handle that copies its value when it is written while shared.
///
/// Handles of one value may be copied and dropped on different threads. One handle, and the value itself,
/// are guarded by whoever keeps them.
template <class T, class LockStrategy>
class FMSmartPoint {
public:
    FMSmartPoint() = default;
    /// Takes the value over; null gives an empty handle.
    explicit FMSmartPoint(T* value) : FMSmartPoint(std::unique_ptr<T>(value)) {}
    explicit FMSmartPoint(std::unique_ptr<T> value)
        : m_holder(share(value ? new Holder(std::move(value)) : nullptr)) {}

    FMSmartPoint(const FMSmartPoint& other) : m_holder(share(other.m_holder)) {}
    FMSmartPoint(FMSmartPoint&& other) noexcept : m_holder(std::exchange(other.m_holder, nullptr)) {}
    FMSmartPoint& operator=(FMSmartPoint other) noexcept {
        std::swap(m_holder, other.m_holder);
        return *this;
    }
    ~FMSmartPoint() {
        if (m_holder != nullptr && m_holder->dropReference() < 1) {
            delete m_holder;
        }
    }

    explicit operator bool() const { return m_holder != nullptr; }
    long count() const { return m_holder != nullptr ? m_holder->count() : 0; }

    /// Read access; never copies. The handle must not be empty.
    const T& read() const { return m_holder->value(); }

    /// The shared value itself: a change made through it is seen by every handle of the value.
    T& shared() const { return m_holder->value(); }

    /// Write access: a shared value is copied first, so that other handles keep what they had. The
    /// reference is good until this handle is next copied. The handle must not be empty.
    T& write() {
        if (count() > 1) {
            *this = FMSmartPoint(std::make_unique<T>(read()));
        }
        return m_holder->value();
    }

    /// Write access, as write(); null for an empty handle.
    T* operator->() { return m_holder != nullptr ? &write() : nullptr; }

private:
    using Holder = FMCountable<T, LockStrategy>;

    static Holder* share(Holder* holder) {
        if (holder != nullptr) {
            holder->addReference();
        }
        return holder;
    }

    Holder* m_holder = nullptr;
};

}  // namespace Kofafm
