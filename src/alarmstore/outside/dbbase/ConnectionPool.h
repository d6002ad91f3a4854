#pragma once

#include <ace/Condition_Thread_Mutex.h>
#include <ace/Time_Value.h>

#include <memory>
#include <vector>

#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/database/Access.h"
#include "alarmstore/outside/sysutil/Locks.h"

namespace Kofafm {

namespace db {
class Driver;
}

/// Lends connections, and opens them as they are needed. A broken one leaves the pool. Thread-safe.
class ALARMSTORE_PLATFORM_API ConnectionPool {
public:
    static constexpr int kMaxLoans = 16;

    /// Of the connections that come back, `keptOpen` wait for the next loan and the others are closed.
    ConnectionPool(std::shared_ptr<db::Driver> driver, std::size_t keptOpen);

    /// Null when all are on loan for longer than `timeOut`. Throws SAException when connecting fails.
    std::unique_ptr<SAPooledConnection> lend(const ACE_Time_Value& timeOut);
    void takeBack(std::unique_ptr<SAPooledConnection> connection);

private:
    bool openLoan(const ACE_Time_Value& timeOut);
    void closeLoan();
    std::unique_ptr<SAPooledConnection> takeIdle();

    const std::shared_ptr<db::Driver> m_driver;
    const std::size_t m_keptOpen;

    ACE_Thread_Mutex m_mutex;
    ACE_Condition_Thread_Mutex m_loanClosed{m_mutex};
    int m_loans = 0;
    std::vector<std::unique_ptr<SAPooledConnection>> m_idle;
};

/// One loan from a pool. A transaction that is still open at its end is rolled back.
class ALARMSTORE_PLATFORM_API FMAutoTransaction {
public:
    /// Throws SAException when connecting fails.
    FMAutoTransaction(std::shared_ptr<ConnectionPool> pool, const ACE_Time_Value& timeOut);
    ~FMAutoTransaction();

    /// Null when no connection came free in time.
    SAPooledConnection* getConn() const { return m_connection.get(); }

private:
    const std::shared_ptr<ConnectionPool> m_pool;
    std::unique_ptr<SAPooledConnection> m_connection;
};

}  // namespace Kofafm
