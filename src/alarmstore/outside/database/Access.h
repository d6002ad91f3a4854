#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "alarmstore/outside/Export.h"

/// Database access as the system sees it: no engine shows through.
namespace Kofafm {

namespace db {
class Connection;
}

using SAString = std::string;

/// A database operation failed.
class ALARMSTORE_PLATFORM_API SAException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The kinds of database client, which differ in the statements that they understand.
namespace DbClient {
inline constexpr int None = 0;  ///< The platform is not started.
inline constexpr int Oracle = 2;
inline constexpr int PostgreSQL = 10;
inline constexpr int SQLite = 11;
}  // namespace DbClient

/// A connection on loan from the pool.
class ALARMSTORE_PLATFORM_API SAPooledConnection {
public:
    explicit SAPooledConnection(std::unique_ptr<db::Connection> connection);
    ~SAPooledConnection();

    bool isConnected() const;
    /// For the platform's own use.
    db::Connection& native() const { return *m_connection; }

private:
    std::unique_ptr<db::Connection> m_connection;
};

/// A statement with the values :v1, :v2 ..., run once or for a batch of rows. Failures throw SAException.
class ALARMSTORE_PLATFORM_API SACommand {
public:
    using Parameter = std::variant<long, SAString>;

    explicit SACommand(SAPooledConnection& connection);

    /// Forgets the values and rows of the statement before.
    void setCommandText(SAString statement);
    void SetExecBatch(bool on);
    void SetBatchMaxRowCount(std::size_t rows);
    /// The value of :vN in the row being built, N counting from 1.
    Parameter& Param(std::size_t number);
    void EndRow();
    /// Runs the statement: in a batch once for each ended row, otherwise once.
    void Execute();

private:
    SAPooledConnection& m_connection;
    SAString m_statement;
    bool m_isBatch = false;
    std::vector<Parameter> m_row;
    std::vector<std::vector<Parameter>> m_endedRows;
};

/// Builds a condition that selects the rows in which a column has one of several values.
class ALARMSTORE_PLATFORM_API ISAStatement {
public:
    /// Adds the alternative "column equals value". The value has been through CFMDBTools::getFiltSql; a
    /// column that is no identifier throws SAException.
    void AddCondition(const SAString& column, const SAString& escapedValue);
    /// Selects no row as long as nothing was added.
    SAString GetCondition() const;

private:
    std::map<SAString, std::vector<SAString>> m_alternatives;  ///< The values of each column.
};

}  // namespace Kofafm
