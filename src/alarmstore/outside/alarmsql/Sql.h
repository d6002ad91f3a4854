#pragma once

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "alarmstore/outside/database/Driver.h"
#include "alarmstore/outside/dbbase/CallSite.h"

/// Statements put together from pieces, so that outside input can enter them only as a checked name or as a
/// bound value:
///
///     "select Csn from " + name(table) + " where DevCsn = " + value(serial)
namespace Kofafm::sql {

/// A statement or a part of one. Running it throws SAException, also for a name that is no identifier.
class Sql {
public:
    struct Name {
        std::string text;
    };
    /// Follows a column: it is one of these numbers. They travel as one value, so their count meets no
    /// engine's limit.
    struct Numbers {
        std::string commaSeparated;
    };
    /// A `const char*` is the library's own wording; `long` and `std::string` are values.
    using Piece = std::variant<const char*, Name, Numbers, long, std::string>;

    Sql() = default;
    Sql(const char* words) : m_pieces{words} {}
    explicit Sql(Piece piece) { m_pieces.push_back(std::move(piece)); }

    Sql& operator+=(Sql other);
    friend Sql operator+(Sql left, Sql right) { return std::move(left += std::move(right)); }
    /// Adds an item to a list.
    void append(const char* separator, Sql item);

    /// Answers the number of rows changed.
    long execute(db::Connection& connection) const;
    void forEachRow(db::Connection& connection, const std::function<void(const db::Cursor&)>& visit) const;
    /// The first column of each row.
    std::vector<long> numbers(db::Connection& connection) const;

private:
    std::vector<Piece> m_pieces;
};

inline Sql name(std::string identifier) {
    return Sql(Sql::Name{std::move(identifier)});
}

inline Sql value(long number) {
    return Sql(Sql::Piece(number));
}

inline Sql value(std::string text) {
    return Sql(Sql::Piece(std::move(text)));
}

/// "column = value", as a condition or as an assignment.
template <class Value>
Sql equals(Sql column, Value content) {
    return std::move(column) + " = " + value(std::move(content));
}

inline Sql isBetween(Sql column, long min, long max) {
    return std::move(column) + " between " + value(min) + " and " + value(max);
}

template <class Range>
Sql isOneOf(Sql column, const Range& numbers) {
    std::string list;
    for (const long number : numbers) {
        list += list.empty() ? "" : ",";
        list += std::to_string(number);
    }
    return std::move(column) + Sql(Sql::Numbers{std::move(list)});
}

Sql selectFrom(const std::string& table, Sql columns, Sql condition = "true");

/// These two also take the current-alarm view, and then reach the rows that it shows.
Sql update(const std::string& table, Sql assignments, Sql condition);
Sql deleteFrom(const std::string& table, Sql condition);

// One statement on a pooled connection. As db::withConnection, and a failure leaves the output unchanged.

using Site = CallSite;

long change(const char* operation, const Sql& statement, Site site = Site::current());
long change(const char* operation, const Sql& statement, long& changedRows, Site site = Site::current());
/// For a query that always gives one row.
long readNumber(const char* operation, const Sql& query, long& number, Site site = Site::current());
long addNumbers(const char* operation, const Sql& query, std::set<long>& numbers,
                Site site = Site::current());

}  // namespace Kofafm::sql
