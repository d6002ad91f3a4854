/*
 * Joins statement pieces into the text and bound values that a connection runs, and offers ready
 * calls for changing and reading. A caller builds an Sql by adding pieces. Running it makes a
 * Statement for the connection's engine, which writes names and words into the text and replaces
 * values by numbered placeholders. The free functions at the end wrap one such run in
 * db::withConnection and write their output once the statement has succeeded.
 */
#include "alarmstore/outside/alarmsql/Sql.h"

#include <algorithm>
#include <forward_list>
#include <iterator>

#include "alarmstore/outside/alarmsql/TableNames.h"
#include "alarmstore/outside/dbbase/WithConnection.h"

namespace Kofafm::sql {
namespace {

/// Pieces in the form that a connection takes. The pieces must outlive it.
class Statement {
public:
    // Visits the pieces in order, so placeholder and value numbers agree: "DevCsn = " followed by
    // the number 7 gives "DevCsn = :v1" and the values {7}.
    Statement(const std::vector<Sql::Piece>& pieces, db::Engine engine) : m_engine(engine) {
        for (const Sql::Piece& piece : pieces) {
            std::visit([this](const auto& content) { add(content); }, piece);
        }
    }

    const std::string& text() const { return m_text; }
    std::span<const db::Value> values() const { return m_values; }

private:
    void add(const char* words) { m_text += words; }
    void add(const Sql::Name& name) { m_text += db::identifier(name.text); }
    void add(long number) { m_text += bind(number); }
    void add(const std::string& text) { m_text += bind(text); }
    void add(const Sql::Numbers& numbers) {
        if (m_engine == db::Engine::SQLite) {
            // The numbers 3 and 5 travel as the one text "[3,5]". An empty list gives "[]", which
            // matches no row. A forward_list leaves its elements in place when it grows, so
            // references to earlier arrays stay valid.
            const std::string& array = m_arrays.emplace_front('[' + numbers.commaSeparated + ']');
            m_text += " in (select value from json_each(" + bind(array) + "))";
        } else {
            const std::string& array = m_arrays.emplace_front('{' + numbers.commaSeparated + '}');
            // Not a subquery: the planner would join it by walking a table that it takes for empty.
            m_text += " = any (cast(" + bind(array) + " as bigint[]))";
        }
    }

    // The value is stored first, so the size is already its number and counting starts at 1.
    std::string bind(db::Value value) {
        m_values.push_back(value);
        return ":v" + std::to_string(m_values.size());
    }

    db::Engine m_engine;
    std::string m_text;
    std::vector<db::Value> m_values;
    std::forward_list<std::string> m_arrays;
};

/// SQLite cannot write through a view, so a change of the view goes to the table behind it.
Sql changeOf(const char* verb, const std::string& table, Sql clause, Sql condition) {
    // For the view, a condition "Csn = 5" becomes "IsCleared = 1 and IsConfirmed = 1 and Csn = 5"
    // on the current table, so rows that the view hides stay untouched.
    const bool isView = table == Table::CurrentAlarmView;
    return verb + name(isView ? Table::CurrentAlarms : table) + std::move(clause) + " where " +
           (isView ? Sql(Table::CurrentAlarmViewCondition) + " and " : Sql()) + std::move(condition);
}

}  // namespace

// The argument is a copy of its own, so a statement can also be added to itself.
Sql& Sql::operator+=(Sql other) {
    std::ranges::move(other.m_pieces, std::back_inserter(m_pieces));
    return *this;
}

// The separator goes only between items, so the list must start out empty. Its pointer is kept,
// not its text, so it must live as long as the statement; a literal does.
void Sql::append(const char* separator, Sql item) {
    if (!m_pieces.empty()) {
        m_pieces.emplace_back(separator);
    }
    *this += std::move(item);
}

long Sql::execute(db::Connection& connection) const {
    const Statement statement(m_pieces, connection.engine());
    return connection.execute(statement.text(), statement.values());
}

void Sql::forEachRow(db::Connection& connection, const std::function<void(const db::Cursor&)>& visit) const {
    const Statement statement(m_pieces, connection.engine());
    // The Statement is declared before the cursor and so outlives it, with the text and values
    // that the query was given.
    for (const auto cursor = connection.query(statement.text(), statement.values()); cursor->next();) {
        visit(*cursor);
    }
}

std::vector<long> Sql::numbers(db::Connection& connection) const {
    std::vector<long> found;
    forEachRow(connection, [&](const db::Cursor& row) { found.push_back(row.number(0)); });
    return found;
}

Sql selectFrom(const std::string& table, Sql columns, Sql condition) {
    return "select " + std::move(columns) + " from " + name(table) + " where " + std::move(condition);
}

Sql update(const std::string& table, Sql assignments, Sql condition) {
    return changeOf("update ", table, " set " + std::move(assignments), std::move(condition));
}

Sql deleteFrom(const std::string& table, Sql condition) {
    return changeOf("delete from ", table, {}, std::move(condition));
}

long change(const char* operation, const Sql& statement, Site site) {
    long changedRows = 0;
    return change(operation, statement, changedRows, site);
}

long change(const char* operation, const Sql& statement, long& changedRows, Site site) {
    // The assignment follows the return of execute, so an exception leaves changedRows as it was.
    return db::withConnection(
        operation, [&](db::Connection& connection) { changedRows = statement.execute(connection); }, site);
}

long readNumber(const char* operation, const Sql& query, long& number, Site site) {
    // Without a row, at(0) throws before the output is assigned.
    return db::withConnection(
        operation, [&](db::Connection& connection) { number = query.numbers(connection).at(0); }, site);
}

long addNumbers(const char* operation, const Sql& query, std::set<long>& numbers, Site site) {
    // All rows are read before the first insert, so a failure halfway adds nothing to the set.
    const auto read = [&](db::Connection& connection) {
        const std::vector<long> found = query.numbers(connection);
        numbers.insert(found.begin(), found.end());
    };
    return db::withConnection(operation, read, site);
}

}  // namespace Kofafm::sql
