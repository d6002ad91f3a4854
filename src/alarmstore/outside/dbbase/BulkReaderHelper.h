#pragma once

#include <memory>
#include <string>
#include <vector>

#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/database/Access.h"

namespace Kofafm {

namespace db {
class Cursor;
}

/// Streams the rows of one statement from a connection, which must outlive it.
class ALARMSTORE_PLATFORM_API SABulkReaderHelper {
public:
    explicit SABulkReaderHelper(SAPooledConnection& connection);
    ~SABulkReaderHelper();

    /// `isText` says for each column whether it will be read as a text or as a number.
    void setSqlStatement(std::string statement, std::vector<bool> isText);
    const std::string& getSqlStatememt() const { return m_statement; }

    /// The next row, or null after the last; the first call runs the statement. Throws SAException.
    const db::Cursor* nextRow();

private:
    SAPooledConnection& m_connection;
    std::string m_statement;
    std::vector<bool> m_isText;
    std::unique_ptr<db::Cursor> m_cursor;
};

}  // namespace Kofafm
