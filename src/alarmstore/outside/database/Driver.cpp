/*
 * Picks the driver for a connection string and holds shared helpers for transactions and SQL text.
 * Table and column names cannot be bound as values, so identifier checks them before they enter a
 * statement. Values stay behind :vN marks, which withValueMarks rewrites with the mark it is
 * given.
 */
#include "alarmstore/outside/database/Driver.h"

#include <algorithm>

#include "alarmstore/outside/database/Access.h"
#include "alarmstore/outside/database/Engines.h"

namespace Kofafm::db {

namespace {

/// PostgreSQL cuts longer names short without an error.
constexpr std::size_t kMaxIdentifierLength = 63;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isWordCharacter(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

}  // namespace

std::shared_ptr<Driver> makeDriver(const std::string& connectionString) {
    constexpr std::string_view kSQLite = "sqlite:";
    if (connectionString.starts_with(kSQLite)) {
        return makeSQLiteDriver(connectionString.substr(kSQLite.size()));
    }
    if (connectionString.starts_with("postgresql://") || connectionString.starts_with("postgres://")) {
        return makePostgreSQLDriver(connectionString);
    }
    // The message leaves the string out, because it may hold a password.
    throw SAException("the connection string must start with sqlite: or postgresql://");
}

bool isIdentifier(std::string_view name) {
    return !name.empty() && name.size() <= kMaxIdentifierLength && !isDigit(name.front()) &&
           std::ranges::all_of(name, isWordCharacter);
}

const std::string& identifier(const std::string& name) {
    if (!isIdentifier(name)) {
        throw SAException("not a name for a table, column or user: " + name);
    }
    return name;
}

void transact(Connection& connection, const std::function<void()>& work) {
    // Stands outside the try, so a begin that fails is not followed by a rollback.
    connection.begin();
    try {
        work();
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
}

// Undoes only the failed work, so that the open transaction can go on; PostgreSQL otherwise
// refuses further statements until a rollback.
void underSavepoint(Connection& connection, const std::function<void()>& work) {
    connection.execute("savepoint attempt");
    try {
        work();
    } catch (...) {
        try {
            connection.execute("rollback to savepoint attempt");
            // Rolling back to a savepoint leaves it in place, so it is released as well.
            connection.execute("release savepoint attempt");
        } catch (const SAException&) {
            // The whole transaction is lost. The first error says why, and the commit will fail.
        }
        // Rethrows the error of the work, even when the rollback failed too.
        throw;
    }
    connection.execute("release savepoint attempt");
}

// With the mark '$', the text ':v1', :v2 becomes ':v1', $2, as quoted text is left alone. A
// doubled quote flips isQuoted twice, so the quoted text goes on after it.
std::string withValueMarks(std::string_view statement, char mark) {
    constexpr std::string_view kPrefix = ":v";
    std::string marked;
    marked.reserve(statement.size());
    bool isQuoted = false;
    while (!statement.empty()) {
        if (!isQuoted && statement.starts_with(kPrefix) && statement.size() > kPrefix.size() &&
            isDigit(statement[kPrefix.size()])) {
            marked += mark;
            statement.remove_prefix(kPrefix.size());
        }
        isQuoted ^= statement.front() == '\'';
        marked += statement.front();
        statement.remove_prefix(1);
    }
    return marked;
}

// Table t with columns a and b gives "t (a, b)".
std::string tableAndColumns(const InsertTarget& target) {
    std::string columns;
    for (const std::string& column : target.columns) {
        columns += columns.empty() ? "" : ", ";
        columns += identifier(column);
    }
    return identifier(target.table) + " (" + columns + ")";
}

}  // namespace Kofafm::db
