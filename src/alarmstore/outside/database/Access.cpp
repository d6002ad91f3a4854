/*
 * Collects a statement and its values, row by row in a batch, and runs them on the db::Connection
 * inside the pooled connection, which must outlive the command. ISAStatement works apart from
 * this: it only builds condition text for a caller's statement.
 */
#include "alarmstore/outside/database/Access.h"

#include <utility>

#include "alarmstore/outside/database/Driver.h"

namespace Kofafm {

namespace {

// Texts become views into `row`, so it must stay unchanged until the statement has run.
std::vector<db::Value> valuesOf(const std::vector<SACommand::Parameter>& row) {
    std::vector<db::Value> values;
    for (const SACommand::Parameter& parameter : row) {
        std::visit([&](const auto& value) { values.emplace_back(value); }, parameter);
    }
    return values;
}

}  // namespace

SAPooledConnection::SAPooledConnection(std::unique_ptr<db::Connection> connection)
    : m_connection(std::move(connection)) {}

SAPooledConnection::~SAPooledConnection() = default;

bool SAPooledConnection::isConnected() const {
    return m_connection->isConnected();
}

SACommand::SACommand(SAPooledConnection& connection) : m_connection(connection) {}

void SACommand::setCommandText(SAString statement) {
    m_statement = std::move(statement);
    m_row.clear();
    m_endedRows.clear();
}

void SACommand::SetExecBatch(bool on) {
    m_isBatch = on;
}

void SACommand::SetBatchMaxRowCount(std::size_t rows) {
    m_endedRows.reserve(rows);
}

// Skipped numbers hold the integer 0, and number 0 throws std::out_of_range. Growing the row may
// leave earlier references dangling.
SACommand::Parameter& SACommand::Param(std::size_t number) {
    if (number > m_row.size()) {
        m_row.resize(number);
    }
    return m_row.at(number - 1);
}

void SACommand::EndRow() {
    m_endedRows.push_back(std::exchange(m_row, {}));
}

void SACommand::Execute() {
    if (!m_isBatch) {
        m_connection.native().execute(m_statement, valuesOf(m_row));
        return;
    }
    // The rows are taken out first, so after a failure the next Execute does not repeat them.
    for (const std::vector<Parameter>& row : std::exchange(m_endedRows, {})) {
        m_connection.native().execute(m_statement, valuesOf(row));
    }
}

void ISAStatement::AddCondition(const SAString& column, const SAString& escapedValue) {
    m_alternatives[db::identifier(column)].push_back(escapedValue);
}

// Values x and y for column A and z for B give (A in ('x', 'y') or B in ('z')); the outer brackets
// let a caller add "and".
SAString ISAStatement::GetCondition() const {
    // Lists, because SQLite limits a chain of "or" to a thousand links.
    SAString condition;
    for (const auto& [column, values] : m_alternatives) {
        SAString list;
        for (const SAString& value : values) {
            list += (list.empty() ? "'" : ", '") + value + "'";
        }
        condition += (condition.empty() ? "" : " or ") + column + " in (" + list + ")";
    }
    return condition.empty() ? "1 = 0" : "(" + condition + ")";
}

}  // namespace Kofafm
