/*
 * Times plain reads and inserts of one table, tbl_cur_alm, straight through the C interfaces of
 * SQLite and PostgreSQL. Neither engine creates the table: reset leaves an empty place, and
 * whoever uses connectionString must have made and filled the table before timeReading or
 * timeInserting runs. Each timing opens a connection of its own before the clock starts and closes
 * it on return. Inserting copies the rows into memory, empties the table and puts them back, so
 * the table is full again afterwards.
 */
#include "BareEngine.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <charconv>
#include <cstdint>
#include <variant>
#include <vector>

#include "Timing.h"
#include "Workload.h"

namespace Kofafm::bench {
namespace {

constexpr char kSelectAll[] = "select * from tbl_cur_alm";

class BareSQLite : public BareEngine {
public:
    explicit BareSQLite(const std::filesystem::path& folder) : m_file(folder / "bench.db") {}

    std::string name() const override { return "sqlite"; }
    std::string connectionString() const override { return "sqlite:" + m_file; }

    void reset() override {
        // SQLite keeps recent commits in the -wal file, so a stale one must not outlive its
        // database. Removing a file that does not exist is no error.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::filesystem::remove(m_file + suffix);
        }
    }

    double timeReading() override {
        const Database database = open();
        // Each value feeds the sum, a text by its length, so that all of them are really fetched.
        // The sum also serves as the check below: zero counts as an empty table.
        std::int64_t sum = 0;
        const double seconds = secondsOf([&] {
            readAll(
                database, [&](std::int64_t number) { sum += number; },
                [&](std::string_view text) { sum += std::ssize(text); });
        });
        require(sum != 0, "SQLite gave no rows");
        return seconds;
    }

    double timeInserting() override {
        const Database database = open();
        // All values in one flat list, row after row; with 3 columns, the second row starts at
        // index 3.
        std::vector<std::variant<std::int64_t, std::string>> values;
        const int columns = readAll(
            database, [&](std::int64_t number) { values.emplace_back(number); },
            [&](std::string_view text) { values.emplace_back(std::string(text)); });
        // From here on the rows exist only in `values`, until the commits below. Vacuum and the
        // truncating checkpoint run now so that the timed part does not pay for the old rows.
        execute(database, "delete from tbl_cur_alm; vacuum; pragma wal_checkpoint(truncate)");

        std::string text = "insert into tbl_cur_alm values (?";
        for (int column = 1; column < columns; ++column) {
            text += ",?";
        }
        const Statement insert = prepare(database, text + ")");
        return secondsOf([&] {
            // Each pass is one transaction: 2,500 rows make commits of 1000, 1000 and 500. The
            // check in the outer loop keeps an exact multiple from ending in an empty transaction.
            for (auto value = values.begin(); value != values.end();) {
                execute(database, "begin");
                for (long row = 0; row < kBatchSize && value != values.end(); ++row) {
                    for (int column = 1; column <= columns; ++column, ++value) {
                        if (const auto* number = std::get_if<std::int64_t>(&*value)) {
                            sqlite3_bind_int64(insert.get(), column, *number);
                        } else {
                            const std::string& bytes = std::get<std::string>(*value);
                            // SQLITE_STATIC makes SQLite read the bytes in place, without a copy.
                            // That holds because `values` does not change during the loop and is
                            // destroyed after `insert`.
                            sqlite3_bind_text(insert.get(), column, bytes.data(),
                                              static_cast<int>(bytes.size()), SQLITE_STATIC);
                        }
                    }
                    require(sqlite3_step(insert.get()) == SQLITE_DONE, "SQLite refused a row");
                    sqlite3_reset(insert.get());
                }
                execute(database, "commit");
            }
        });
    }

private:
    using Database = std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)>;
    using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

    Database open() const {
        sqlite3* opened = nullptr;
        sqlite3_open_v2(m_file.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        Database database(opened, sqlite3_close_v2);
        execute(database, "pragma journal_mode = wal; pragma synchronous = full");
        return database;
    }

    static void execute(const Database& database, const char* statements) {
        const int result = sqlite3_exec(database.get(), statements, nullptr, nullptr, nullptr);
        require(result == SQLITE_OK, sqlite3_errmsg(database.get()));
    }

    static Statement prepare(const Database& database, const std::string& text) {
        sqlite3_stmt* prepared = nullptr;
        sqlite3_prepare_v2(database.get(), text.c_str(), -1, &prepared, nullptr);
        require(prepared != nullptr, sqlite3_errmsg(database.get()));
        return {prepared, sqlite3_finalize};
    }

    /// Answers the number of columns.
    static int readAll(const Database& database, auto onNumber, auto onText) {
        const Statement statement = prepare(database, kSelectAll);
        sqlite3_stmt* select = statement.get();
        std::vector<char> isText(sqlite3_column_count(select));
        const int columns = static_cast<int>(isText.size());
        for (int column = 0; column < columns; ++column) {
            isText[column] = sqlite3_stricmp(sqlite3_column_decltype(select, column), "text") == 0;
        }
        while (sqlite3_step(select) == SQLITE_ROW) {
            for (int column = 0; column < columns; ++column) {
                if (isText[column]) {
                    // The text is fetched before its length, since fetching may convert the value.
                    // The view is valid only until the next step, so a callback that keeps it must
                    // copy it, as timeInserting does.
                    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(select, column));
                    onText(std::string_view(bytes, sqlite3_column_bytes(select, column)));
                } else {
                    onNumber(sqlite3_column_int64(select, column));
                }
            }
        }
        return columns;
    }

    const std::string m_file;
};

class BarePostgreSQL : public BareEngine {
public:
    // Appends a parameter with '?' or, if the URI has some already, with '&'; %3D is an encoded
    // '='. The search path applies to whoever connects with connectionString too, so unqualified
    // table names lead to the schema that reset recreates.
    explicit BarePostgreSQL(const std::string& uri)
        : m_uri(uri + (uri.find('?') == std::string::npos ? '?' : '&') +
                "options=-csearch_path%3Dalarmstore_bench") {}

    std::string name() const override { return "postgresql"; }
    std::string connectionString() const override { return m_uri; }

    void reset() override {
        const Connection connection = connect();
        execute(
            connection,
            "set client_min_messages = warning; drop schema if exists alarmstore_bench cascade; create schema alarmstore_bench");
        execute(connection, "checkpoint");
    }

    double timeReading() override {
        constexpr Oid kText = 25;
        const Connection connection = connect();
        std::int64_t sum = 0;
        const double seconds = secondsOf([&] {
            const Result rows = execute(connection, kSelectAll, PGRES_TUPLES_OK);
            std::vector<char> isText;
            for (int column = 0; column < PQnfields(rows.get()); ++column) {
                isText.push_back(PQftype(rows.get(), column) == kText);
            }
            for (int row = 0, count = PQntuples(rows.get()); row < count; ++row) {
                for (int column = 0; column < std::ssize(isText); ++column) {
                    const char* bytes = PQgetvalue(rows.get(), row, column);
                    // Starts as the length, which is what a text adds. In other columns from_chars
                    // overwrites it: "1042" adds 1042, not 4. A NULL has length 0, cannot be
                    // parsed and adds 0.
                    std::int64_t value = PQgetlength(rows.get(), row, column);
                    if (!isText[column]) {
                        std::from_chars(bytes, bytes + value, value);
                    }
                    sum += value;
                }
            }
        });
        require(sum != 0, "PostgreSQL gave no rows");
        return seconds;
    }

    double timeInserting() override {
        const Connection connection = connect();
        const std::vector<std::string> batches = copyOut(connection);
        execute(connection, "truncate tbl_cur_alm");
        return secondsOf([&] {
            for (const std::string& batch : batches) {
                // No explicit transaction is open, so each COPY commits by itself: one commit for
                // a batch of up to 1000 rows.
                execute(connection, "copy tbl_cur_alm from stdin", PGRES_COPY_IN);
                PQputCopyData(connection.get(), batch.data(), static_cast<int>(batch.size()));
                PQputCopyEnd(connection.get(), nullptr);
                awaitEndOfCopy(connection);
            }
        });
    }

private:
    using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
    using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

    Connection connect() const {
        Connection connection(PQconnectdb(m_uri.c_str()), PQfinish);
        require(PQstatus(connection.get()) == CONNECTION_OK, "PostgreSQL cannot be reached");
        return connection;
    }

    static Result execute(const Connection& connection, const char* statements,
                          ExecStatusType expected = PGRES_COMMAND_OK) {
        Result result(PQexec(connection.get(), statements), PQclear);
        // A COPY that has begun answers with a status of its own, hence `expected`. A null result
        // reads as a fatal error and throws as well.
        require(PQresultStatus(result.get()) == expected, PQerrorMessage(connection.get()));
        return result;
    }

    static void awaitEndOfCopy(const Connection& connection) {
        // libpq takes the next command only after PQgetResult has returned null, so this drains
        // every result, the final status of the COPY among them.
        while (const Result result{PQgetResult(connection.get()), PQclear}) {
            require(PQresultStatus(result.get()) == PGRES_COMMAND_OK, PQerrorMessage(connection.get()));
        }
    }

    /// The table's rows as COPY takes them, so that making the text costs the yardstick nothing.
    static std::vector<std::string> copyOut(const Connection& connection) {
        execute(connection, "copy tbl_cur_alm to stdout", PGRES_COPY_OUT);
        std::vector<std::string> batches;
        char* line = nullptr;
        // PQgetCopyData hands out one row with its newline, and a negative number at the end. Rows
        // 0, 1000, 2000 and so on open a new batch, so 2,500 rows make three.
        for (long row = 0; PQgetCopyData(connection.get(), &line, /*async=*/0) > 0; ++row) {
            (row % kBatchSize == 0 ? batches.emplace_back() : batches.back()) += line;
            PQfreemem(line);
        }
        // An error on the server during the COPY ends the loop above early and throws here.
        awaitEndOfCopy(connection);
        return batches;
    }

    const std::string m_uri;
};

}  // namespace

std::unique_ptr<BareEngine> bareSQLite(const std::filesystem::path& folder) {
    return std::make_unique<BareSQLite>(folder);
}

std::unique_ptr<BareEngine> barePostgreSQL(const std::string& uri) {
    return std::make_unique<BarePostgreSQL>(uri);
}

}  // namespace Kofafm::bench
