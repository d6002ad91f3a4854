#include "alarmstore/outside/dbbase/ConnectionGuard.h"

#include <optional>

#include "alarmstore/common/StatusCodes.h"
#include "alarmstore/outside/database/Driver.h"
#include "alarmstore/outside/dbbase/ConnectionPool.h"
#include "alarmstore/outside/dbbase/DBMaintain.h"
#include "alarmstore/outside/dbbase/DBTools.h"
#include "alarmstore/outside/dbbase/ThreadLimit.h"
#include "alarmstore/outside/tracelib/Trace.h"

namespace Kofafm {

struct ConnectionGuard::Loan {
    explicit Loan(const CallSite& site) : limit(site.file_name(), site.line()) {}

    CFMThreadLimitSingle limit;
    std::optional<FMAutoTransaction> transaction;
};

ConnectionGuard::ConnectionGuard(CallSite site) {
    auto loan = std::make_unique<Loan>(site);
    CDBMaintain& maintain = *CDBMaintain::instance();
    std::shared_ptr<ConnectionPool> pool = maintain.GetDBPool();
    if (!pool && maintain.Init(CDBMaintain::kPoolSize) == FM_SUCCESS) {
        pool = maintain.GetDBPool();
    }
    if (!pool) {
        FM_TRACE(Failure, "FMDB_CONNECTION_GUARD Get database connection fail!");
        return;
    }
    try {
        const SAPooledConnection* connection =
            loan->transaction.emplace(pool, maintain.getConnPoolTimeOut()).getConn();
        if (connection == nullptr || !connection->isConnected()) {
            FM_TRACE(Failure, "Get database connection fail!");
            return;
        }
        m_loan = std::move(loan);
    } catch (const SAException& error) {
        FM_TRACE(Failure, "Get database connection throw SAException!");
        CFMDBTools::showDBErrMsg(error, "FMDB_CONNECTION_GUARD");
    }
}

ConnectionGuard::~ConnectionGuard() = default;

ConnectionGuard::operator bool() const {
    return m_loan != nullptr;
}

SAPooledConnection& ConnectionGuard::connection() const {
    return *m_loan->transaction->getConn();
}

CTransGuard::~CTransGuard() {
    if (m_isOpen) {
        m_connection.native().rollback();
    }
}

void CTransGuard::begin_tran() {
    m_connection.native().begin();
    m_isOpen = true;
}

void CTransGuard::commit_tran() {
    m_connection.native().commit();
    m_isOpen = false;
}

}  // namespace Kofafm
