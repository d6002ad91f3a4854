#pragma once

#include <memory>

#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/database/Access.h"
#include "alarmstore/outside/dbbase/CallSite.h"

namespace Kofafm {

/// Holds a pooled connection for one scope. A thread never holds two, or it could wait for itself.
///
///     ConnectionGuard guard;
///     if (!guard) {
///         return FM_FAIL;  // traced already
///     }
class ALARMSTORE_PLATFORM_API ConnectionGuard {
public:
    explicit ConnectionGuard(CallSite site = CallSite::current());
    ~ConnectionGuard();

    explicit operator bool() const;
    SAPooledConnection& connection() const;

private:
    struct Loan;
    std::unique_ptr<Loan> m_loan;
};

/// A transaction that is rolled back when its scope is left before the commit. Failures throw SAException.
class ALARMSTORE_PLATFORM_API CTransGuard {
public:
    explicit CTransGuard(SAPooledConnection& connection) : m_connection(connection) {}
    ~CTransGuard();
    CTransGuard(const CTransGuard&) = delete;
    CTransGuard& operator=(const CTransGuard&) = delete;

    void begin_tran();
    void commit_tran();

private:
    SAPooledConnection& m_connection;
    bool m_isOpen = false;
};

}  // namespace Kofafm
