#include "alarmstore/outside/Platform.h"

#include "alarmstore/common/StatusCodes.h"
#include "alarmstore/outside/alarmsql/Schema.h"
#include "alarmstore/outside/database/Driver.h"
#include "alarmstore/outside/dbbase/ConnectionPool.h"
#include "alarmstore/outside/dbbase/DBMaintain.h"
#include "alarmstore/outside/dbbase/ServiceFlag.h"
#include "alarmstore/outside/faultbase/FdnManager.h"
#include "alarmstore/outside/faultbase/IdMgr.h"
#include "alarmstore/outside/faultbase/TaskMgr.h"

namespace Kofafm {

namespace {

long refuse(const char* reason, std::string& error) {
    error = reason;
    FM_TRACE(Failure, "Platform::start failed: %s", error);
    return FM_FAIL;
}

}  // namespace

long Platform::start(const std::string& connectionString, std::string& error) {
    try {
        return start(db::makeDriver(connectionString), error);
    } catch (const SAException& failure) {
        return refuse(failure.what(), error);
    }
}

long Platform::start(std::shared_ptr<db::Driver> driver, std::string& error) {
    CDBMaintain& maintain = *CDBMaintain::instance();
    if (maintain.GetDBPool()) {
        return refuse("the platform is running already", error);
    }
    maintain.useDriver(std::move(driver));
    if (maintain.Init(CDBMaintain::kPoolSize) != FM_SUCCESS) {
        return refuse("there is no database driver", error);
    }
    try {
        const FMAutoTransaction loan(maintain.GetDBPool(), maintain.getConnPoolTimeOut());
        db::Connection& connection = loan.getConn()->native();
        prepareSchema(connection);
        CFdnManager::instance()->load(connection);
        FMIdMgr::instance()->start(connection);
    } catch (const SAException& failure) {
        stop();
        return refuse(failure.what(), error);
    }
    CFMServiceFlag::instance()->setServiceStatus(CFMServiceFlag::kRunning);
    error.clear();
    return FM_SUCCESS;
}

void Platform::stop() {
    CFMTaskMgr::Instance()->stop();
    FMIdMgr::instance()->stop();
    CDBMaintain::instance()->useDriver(nullptr);
    CFdnManager::instance()->forget();
}

}  // namespace Kofafm
