#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "alarmstore/outside/Export.h"

/// The one seam between the platform and a database engine. Only the platform sees it, and whoever wraps a
/// driver to watch or disturb it.
///
/// Every operation throws SAException when it fails. Statements name their values :v1, :v2 ... and come in
/// one wording; a driver makes up for what its engine lacks or does slowly.
namespace Kofafm::db {

enum class Engine { SQLite, PostgreSQL };

/// A bound value. In a text, NUL bytes and bytes that are not UTF-8 are replaced on their way in.
using Value = std::variant<std::int64_t, std::string_view>;

/// Rows of values, made one at a time so that nothing is copied on the way to the engine.
struct RowSource {
    std::size_t rows;
    std::size_t columns;
    /// Fills one row. Its texts must stay good until the next call. A row may be asked for more than once.
    std::function<void(std::size_t row, std::span<Value> values)> fill;
};

struct InsertTarget {
    std::string table;
    std::vector<std::string> columns;
    /// The first column is an integer key, and a row replaces any earlier one with its key, be that in the
    /// table or in the same source.
    bool replaces = false;
    /// The rows are of no use after a crash, so the engine need not wait for the disk.
    bool isTemporary = false;
};

/// The rows of a query, streamed. Its connection does nothing else while it lives.
class ALARMSTORE_PLATFORM_API Cursor {
public:
    virtual ~Cursor() = default;

    /// Moves to the first or next row; false after the last.
    virtual bool next() = 0;
    /// Columns count from 0. NULL reads as 0 or as the empty text; a text is good until the next row.
    virtual std::int64_t number(int column) const = 0;
    virtual std::string_view text(int column) const = 0;
};

/// One connection, used by one thread at a time. Outside begin and commit, each operation is a transaction.
class ALARMSTORE_PLATFORM_API Connection {
public:
    virtual ~Connection() = default;

    virtual Engine engine() const = 0;
    /// False once the connection is known to be broken. Never throws or waits.
    virtual bool isConnected() = 0;

    /// Answers the number of rows that the statement changed.
    virtual long execute(const std::string& statement, std::span<const Value> values = {}) = 0;
    virtual std::unique_ptr<Cursor> query(const std::string& statement,
                                          std::span<const Value> values = {}) = 0;
    /// Inserts all of the rows or none, in the engine's fastest way.
    virtual void insert(const InsertTarget& target, const RowSource& rows) = 0;
    /// True for views too.
    virtual bool tableExists(const std::string& table) = 0;

    /// A writing transaction. On SQLite, writers take turns: this waits for the one before.
    virtual void begin() = 0;
    virtual void commit() = 0;
    /// Does nothing outside a transaction, and never throws: a broken connection has rolled back by itself.
    virtual void rollback() = 0;
};

/// Runs `work` in a transaction, which is rolled back when the work or the commit throws.
ALARMSTORE_PLATFORM_API void transact(Connection& connection, const std::function<void()>& work);

/// Opens connections to one database. Thread-safe.
class ALARMSTORE_PLATFORM_API Driver {
public:
    virtual ~Driver() = default;

    /// The kind of SQL that the system should build for it (see DbClient).
    virtual int clientType() const = 0;
    virtual std::unique_ptr<Connection> connect() = 0;
};

/// The driver for "sqlite:PATH" or "postgresql://...". No error ever shows the string's password.
ALARMSTORE_PLATFORM_API std::shared_ptr<Driver> makeDriver(const std::string& connectionString);

/// Letters, digits and underscores, not starting with a digit, and short enough for every engine.
ALARMSTORE_PLATFORM_API bool isIdentifier(std::string_view name);

/// Answers `name` when it is a plain identifier, and throws otherwise. Every table, column and user name
/// passes through here before it enters a statement.
ALARMSTORE_PLATFORM_API const std::string& identifier(const std::string& name);

}  // namespace Kofafm::db
