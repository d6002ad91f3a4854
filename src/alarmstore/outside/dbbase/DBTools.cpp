#include "alarmstore/outside/dbbase/DBTools.h"

#include "alarmstore/common/StatusCodes.h"
#include "alarmstore/outside/alarmsql/TableNames.h"
#include "alarmstore/outside/dbbase/ConnectionGuard.h"
#include "alarmstore/outside/dbbase/WithConnection.h"
#include "alarmstore/outside/sysutil/Text.h"
#include "alarmstore/outside/tracelib/Trace.h"

namespace Kofafm {

long CFMDBTools::ExecuteSQL(const std::string& statement, unsigned connections) {
    for (unsigned used = 1;; ++used) {
        const ConnectionGuard guard;
        if (!guard) {
            return FM_FAIL;
        }
        try {
            guard.connection().native().execute(statement);
            return FM_SUCCESS;
        } catch (const SAException& error) {
            showDBErrMsg(error, "CFMDBTools::ExecuteSQL");
            if (used >= connections || guard.connection().isConnected()) {
                return FM_FAIL;
            }
        }
    }
}

long CFMDBTools::IsTableExist(const std::string& table, bool& exists) {
    return db::withConnection("CFMDBTools::IsTableExist",
                              [&](db::Connection& connection) { exists = connection.tableExists(table); });
}

long CFMDBTools::createCurAlmTableView(const std::string& view) {
    return db::withConnection("CFMDBTools::createCurAlmTableView", [&](db::Connection& connection) {
        if (!connection.tableExists(db::identifier(view))) {
            connection.execute("create view " + view + " as select * from " + Table::CurrentAlarms +
                               " where " + Table::CurrentAlarmViewCondition);
        }
    });
}

bool CFMDBTools::isIdentifier(const std::string& name) {
    return db::isIdentifier(name);
}

std::string CFMDBTools::getFiltSql(const std::string& text) {
    std::string escaped;
    for (const char c : toStorableText(text)) {
        escaped += c;
        if (c == '\'') {
            escaped += c;
        }
    }
    return escaped;
}

void CFMDBTools::showDBErrMsg(const SAException& error, const char* operation) {
    FM_TRACE(Failure, "%s, database error: %s", operation, error.what());
}

}  // namespace Kofafm
