#include "alarmstore/outside/dbbase/DBMaintain.h"

#include "alarmstore/common/StatusCodes.h"
#include "alarmstore/outside/database/Driver.h"
#include "alarmstore/outside/dbbase/ConnectionPool.h"
#include "alarmstore/outside/sysutil/Immortal.h"

namespace Kofafm {

namespace {
constexpr long kPoolTimeOutSeconds = 60;
}

CDBMaintain* CDBMaintain::instance() {
    return &immortal<CDBMaintain>();
}

long CDBMaintain::Init(std::size_t poolSize) {
    const MutexGuard guard(m_mutex);
    if (!m_driver) {
        return FM_FAIL;
    }
    if (!m_pool) {
        m_pool = std::make_shared<ConnectionPool>(m_driver, poolSize);
    }
    return FM_SUCCESS;
}

std::shared_ptr<ConnectionPool> CDBMaintain::GetDBPool() const {
    const MutexGuard guard(m_mutex);
    return m_pool;
}

ACE_Time_Value CDBMaintain::getConnPoolTimeOut() const {
    return ACE_Time_Value(kPoolTimeOutSeconds);
}

int CDBMaintain::getDBType() const {
    const MutexGuard guard(m_mutex);
    return m_driver ? m_driver->clientType() : DbClient::None;
}

void CDBMaintain::useDriver(std::shared_ptr<db::Driver> driver) {
    const MutexGuard guard(m_mutex);
    m_pool.reset();
    m_driver = std::move(driver);
}

}  // namespace Kofafm
