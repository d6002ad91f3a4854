#include "alarmstore/outside/dbbase/WithConnection.h"

#include "alarmstore/common/StatusCodes.h"
#include "alarmstore/outside/dbbase/ConnectionGuard.h"
#include "alarmstore/outside/dbbase/DBTools.h"

namespace Kofafm::db {

long withConnection(const char* operation, const Work& work, CallSite site) {
    const ConnectionGuard guard(site);
    if (!guard) {
        return FM_FAIL;
    }
    try {
        work(guard.connection().native());
        return FM_SUCCESS;
    } catch (const SAException& error) {
        CFMDBTools::showDBErrMsg(error, operation);
        return FM_FAIL;
    }
}

long inTransaction(const char* operation, const Work& work, CallSite site) {
    return withConnection(
        operation, [&](Connection& connection) { transact(connection, [&] { work(connection); }); }, site);
}

}  // namespace Kofafm::db
