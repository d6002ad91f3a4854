/*
 * Runs the statement at the first nextRow, so it must be set by then, and returns the same cursor
 * for each row, finally null.
 */
#include "outside/dbbase/BulkReaderHelper.h"

#include "outside/database/Driver.h"

namespace Kofafm {

SABulkReaderHelper::SABulkReaderHelper(SAPooledConnection& connection) : m_connection(connection) {}

SABulkReaderHelper::~SABulkReaderHelper() = default;

const db::Cursor* SABulkReaderHelper::nextRow() {
    if (!m_cursor) {
        m_cursor = m_connection.native().query(m_statement);
    }
    return m_cursor->next() ? m_cursor.get() : nullptr;
}

}  // namespace Kofafm
