#pragma once

#include <ace/Time_Value.h>

#include <memory>

#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/sysutil/Locks.h"

namespace Kofafm {

class ConnectionPool;

namespace db {
class Driver;
}

/// Owns the connection pool. Thread-safe.
class ALARMSTORE_PLATFORM_API CDBMaintain {
public:
    static constexpr std::size_t kPoolSize = 5;

    static CDBMaintain* instance();

    /// Makes the pool, unless there is one. FM_FAIL while the platform is not started.
    long Init(std::size_t poolSize);
    /// Null before Init. A pool lives until its last loan has ended.
    std::shared_ptr<ConnectionPool> GetDBPool() const;
    /// How long to wait for a connection while all are on loan.
    ACE_Time_Value getConnPoolTimeOut() const;

    /// The DbClient of the database in use.
    int getDBType() const;

private:
    friend class Platform;

    /// Drops the pool of the driver before. Null means no database.
    void useDriver(std::shared_ptr<db::Driver> driver);

    mutable ACE_Thread_Mutex m_mutex;
    std::shared_ptr<db::Driver> m_driver;
    std::shared_ptr<ConnectionPool> m_pool;
};

}  // namespace Kofafm
