#pragma once

#include <string>

#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/database/Access.h"

namespace Kofafm {

/// Small database services. Those that answer a status answer FM_SUCCESS or FM_FAIL, and trace failures.
class ALARMSTORE_PLATFORM_API CFMDBTools {
public:
    /// Values of ExecuteSQL's `connections`.
    static constexpr unsigned kOneConnection = 1;
    static constexpr unsigned kSeveralConnections = 5;

    /// Runs a whole statement. While the connection that it gets turns out to be broken, it takes another,
    /// up to `connections` in all; an error of the statement itself is never tried again.
    static long ExecuteSQL(const std::string& statement, unsigned connections = kSeveralConnections);

    /// True for views too. After a failure `exists` says nothing.
    static long IsTableExist(const std::string& table, bool& exists);

    /// Makes the view that shows the finished alarms of the current-alarm table, unless it exists.
    static long createCurAlmTableView(const std::string& view);

    /// Whether a table, column or user name may enter a statement.
    static bool isIdentifier(const std::string& name);

    /// A text made safe to stand between single quotes.
    static std::string getFiltSql(const std::string& text);

    static void showDBErrMsg(const SAException& error, const char* operation);
};

}  // namespace Kofafm
