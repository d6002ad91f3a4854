#include "alarmstore/outside/dbbase/BulkReaderHelper.h"

#include "alarmstore/outside/database/ReadAhead.h"

namespace Kofafm {

SABulkReaderHelper::SABulkReaderHelper(SAPooledConnection& connection) : m_connection(connection) {}

SABulkReaderHelper::~SABulkReaderHelper() = default;

void SABulkReaderHelper::setSqlStatement(std::string statement, std::vector<bool> isText) {
    m_statement = std::move(statement);
    m_isText = std::move(isText);
}

const db::Cursor* SABulkReaderHelper::nextRow() {
    if (!m_cursor) {
        m_cursor = db::readingAhead(m_connection.native().query(m_statement), m_isText);
    }
    return m_cursor->next() ? m_cursor.get() : nullptr;
}

}  // namespace Kofafm
