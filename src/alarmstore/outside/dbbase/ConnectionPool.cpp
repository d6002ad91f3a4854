#include "alarmstore/outside/dbbase/ConnectionPool.h"

#include "alarmstore/outside/database/Driver.h"
#include "alarmstore/outside/sysutil/Clock.h"

namespace Kofafm {

ConnectionPool::ConnectionPool(std::shared_ptr<db::Driver> driver, std::size_t keptOpen)
    : m_driver(std::move(driver)), m_keptOpen(keptOpen) {}

std::unique_ptr<SAPooledConnection> ConnectionPool::lend(const ACE_Time_Value& timeOut) {
    if (!openLoan(timeOut)) {
        return nullptr;
    }
    // The server may have been restarted while they lay idle.
    while (std::unique_ptr<SAPooledConnection> idle = takeIdle()) {
        if (idle->isConnected()) {
            return idle;
        }
    }
    try {
        return std::make_unique<SAPooledConnection>(m_driver->connect());
    } catch (...) {
        closeLoan();
        throw;
    }
}

void ConnectionPool::takeBack(std::unique_ptr<SAPooledConnection> connection) {
    if (connection->isConnected()) {
        const MutexGuard guard(m_mutex);
        if (m_idle.size() < m_keptOpen) {
            m_idle.push_back(std::move(connection));
        }
    }
    closeLoan();
}

bool ConnectionPool::openLoan(const ACE_Time_Value& timeOut) {
    Clock& clock = Clock::instance();
    const ACE_Time_Value deadline = clock.now() + timeOut;
    const MutexGuard guard(m_mutex);
    while (m_loans == kMaxLoans) {
        if (clock.now() >= deadline) {
            return false;
        }
        clock.waitUntil(m_loanClosed, deadline);
    }
    ++m_loans;
    return true;
}

void ConnectionPool::closeLoan() {
    const MutexGuard guard(m_mutex);
    --m_loans;
    m_loanClosed.signal();
}

std::unique_ptr<SAPooledConnection> ConnectionPool::takeIdle() {
    const MutexGuard guard(m_mutex);
    if (m_idle.empty()) {
        return nullptr;
    }
    // The one used last has the warmest caches.
    std::unique_ptr<SAPooledConnection> connection = std::move(m_idle.back());
    m_idle.pop_back();
    return connection;
}

FMAutoTransaction::FMAutoTransaction(std::shared_ptr<ConnectionPool> pool, const ACE_Time_Value& timeOut)
    : m_pool(std::move(pool)), m_connection(m_pool->lend(timeOut)) {}

FMAutoTransaction::~FMAutoTransaction() {
    if (m_connection) {
        m_connection->native().rollback();
        m_pool->takeBack(std::move(m_connection));
    }
}

}  // namespace Kofafm
