#include <ace/Condition_Thread_Mutex.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "alarmstore/outside/database/Access.h"
#include "alarmstore/outside/database/Engines.h"
#include "alarmstore/outside/sysutil/CommonUtils.h"
#include "alarmstore/outside/sysutil/Locks.h"
#include "alarmstore/outside/sysutil/Text.h"

namespace Kofafm::db {

namespace {

/// Only another process can keep the file busy: our own writers take turns.
constexpr int kBusyMilliseconds = 30'000;
constexpr std::size_t kMaxCachedStatements = 64;
/// Starting a statement, and finding the end of the table for it, costs as much as a narrow row.
constexpr std::size_t kRowsPerStatement = 20;

constexpr char kDurable[] = "pragma synchronous = full";
constexpr std::string_view kTruncate = "truncate table ";

/// Lets writers in by their order of arrival. SQLite's own waiting polls, and so starves a writer beside a
/// busy one.
class WriterQueue {
public:
    void lock() {
        const MutexGuard guard(m_mutex);
        const std::uint64_t ticket = m_nextTicket++;
        while (m_served != ticket) {
            m_moved.wait();
        }
    }

    void unlock() {
        const MutexGuard guard(m_mutex);
        ++m_served;
        m_moved.broadcast();
    }

private:
    ACE_Thread_Mutex m_mutex;
    ACE_Condition_Thread_Mutex m_moved{m_mutex};
    std::uint64_t m_nextTicket = 0;
    std::uint64_t m_served = 0;
};

using Turn = std::unique_lock<WriterQueue>;
using Statement = std::shared_ptr<sqlite3_stmt>;

std::filesystem::path folderOf(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : ".";
}

[[noreturn]] void fail(sqlite3* database) {
    if (sqlite3_extended_errcode(database) == SQLITE_READONLY_DIRECTORY) {
        const std::filesystem::path file = sqlite3_db_filename(database, "main");
        const std::filesystem::path folder = folderOf(file);
        throw SAException("SQLite: the folder " + folder.string() +
                          " may not be written, and SQLite must write its journal there, beside " +
                          file.string());
    }
    throw SAException(std::string("SQLite: ") + sqlite3_errmsg(database));
}

/// SQLite says only that it cannot open a file; the reason mostly lies in the file's folder.
[[noreturn]] void failToOpen(const std::string& path, int result) {
    // Mostly a PostgreSQL connection string given after sqlite:, which may hold a password.
    if (path.find("://") != std::string::npos) {
        throw SAException(std::string("SQLite: cannot open a path that holds ://, which is not shown: ") +
                          sqlite3_errstr(result) +
                          "; a PostgreSQL connection string begins with postgresql://");
    }
    const std::filesystem::path folder = folderOf(path);
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        throw SAException("SQLite: " + path + " is a folder; give the path of a file");
    }
    if (const auto status = std::filesystem::status(folder, error); !std::filesystem::is_directory(status)) {
        throw SAException("SQLite: cannot open " + path + ": " +
                          (status.type() == std::filesystem::file_type::none
                               ? "the folder " + folder.string() + " cannot be reached: " + error.message()
                               : "there is no folder " + folder.string()));
    }
    if (!std::filesystem::exists(path, error) && access(folder.c_str(), W_OK) != 0) {
        throw SAException("SQLite: the folder " + folder.string() + " may not be written, so " + path +
                          " cannot be made there");
    }
    throw SAException("SQLite: cannot open " + path + ": " + sqlite3_errstr(result));
}

/// "delete from T where exists ( select K from BATCH b where T.K=b.K )" tests every row of T; with "in" the
/// batch is walked instead.
std::string withInForExists(std::string statement) {
    constexpr std::string_view kDelete = "delete from ";
    constexpr std::string_view kExists = " where exists ( select Csn from ";
    const std::size_t exists = statement.find(kExists);
    if (!statement.starts_with(kDelete) || exists == std::string::npos) {
        return statement;
    }
    const std::string table = statement.substr(kDelete.size(), exists - kDelete.size());
    const std::string match = " b where " + table + ".Csn=b.Csn )";
    if (statement.ends_with(match)) {
        statement.replace(statement.size() - match.size(), match.size(), " )");
        statement.replace(exists, kExists.size(), " where Csn in ( select Csn from ");
    }
    return statement;
}

/// Without statistics, "UPDATE T SET ...  FROM BATCH  WHERE T.Csn = BATCH.K" walks T and looks each row up in
/// the batch. A plus before BATCH.K rules that look-up out, which leaves the key of T.
std::string withBatchOutermost(std::string statement) {
    constexpr std::string_view kMatch = ".Csn = ";
    if (statement.starts_with("UPDATE ")) {
        const std::size_t match =
            statement.find(kMatch, statement.find("  WHERE ", statement.find("  FROM ")));
        if (match != std::string::npos) {
            statement.insert(match + kMatch.size(), "+");
        }
    }
    return statement;
}

std::string inSQLiteWording(const std::string& statement) {
    if (statement.starts_with(kTruncate)) {
        return "delete from " + statement.substr(kTruncate.size());
    }
    return withBatchOutermost(withInForExists(withValueMarks(statement, '?')));
}

int bindText(sqlite3_stmt* statement, int index, std::string_view text, sqlite3_destructor_type lifetime) {
    if (text.empty()) {
        return sqlite3_bind_text(statement, index, "", 0, SQLITE_STATIC);  // a null pointer would bind NULL
    }
    if (!isStorableText(text)) {
        return bindText(statement, index, toStorableText(text), SQLITE_TRANSIENT);
    }
    return sqlite3_bind_text64(statement, index, text.data(), text.size(), lifetime, SQLITE_UTF8);
}

void bindValues(sqlite3_stmt* statement, std::span<const Value> values, sqlite3_destructor_type lifetime) {
    if (values.size() != static_cast<std::size_t>(sqlite3_bind_parameter_count(statement))) {
        throw SAException("SQLite: the values do not suit the statement");
    }
    int index = 0;
    for (const Value& value : values) {
        const auto* number = std::get_if<std::int64_t>(&value);
        const int result = number ? sqlite3_bind_int64(statement, ++index, *number)
                                  : bindText(statement, ++index, std::get<std::string_view>(value), lifetime);
        if (result != SQLITE_OK) {
            fail(sqlite3_db_handle(statement));
        }
    }
}

/// SQLITE_ROW at a row, SQLITE_OK at the end, or the failure. At the end and after a failure the statement is
/// ready to run again.
int stepOrReset(sqlite3_stmt* statement) {
    return sqlite3_step(statement) == SQLITE_ROW ? SQLITE_ROW : sqlite3_reset(statement);
}

bool isAtRow(sqlite3_stmt* statement, int stepped) {
    if (stepped != SQLITE_ROW && stepped != SQLITE_OK) {
        fail(sqlite3_db_handle(statement));
    }
    return stepped == SQLITE_ROW;
}

/// True at a row. At the end and after a failure the statement is ready to run again.
bool step(sqlite3_stmt* statement) {
    return isAtRow(statement, stepOrReset(statement));
}

/// A read's own transaction. Outside a transaction, SQLite prepares a statement again when another connection
/// has changed the schema, but it reads the schema and starts the statement on two snapshots of the database:
/// while tables come and go faster than it prepares, every try meets a newer schema than it read. Within a
/// transaction the two see the same snapshot. Ends after its statement has been reset.
class ReadTransaction {
public:
    explicit ReadTransaction(sqlite3* database) : m_database(database) {
        if (sqlite3_exec(database, "begin", nullptr, nullptr, nullptr) != SQLITE_OK) {
            fail(database);
        }
    }
    ~ReadTransaction() {
        if (sqlite3_exec(m_database, "commit", nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_exec(m_database, "rollback", nullptr, nullptr, nullptr);
        }
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    sqlite3* const m_database;
};

void run(const Statement& statement, std::span<const Value> values = {}) {
    bindValues(statement.get(), values, SQLITE_STATIC);
    while (step(statement.get())) {
    }
}

std::string insertStatement(const InsertTarget& target, std::size_t rows) {
    std::string marks = "(?";
    for (std::size_t column = 1; column < target.columns.size(); ++column) {
        marks += ",?";
    }
    marks += ')';
    std::string text = (target.replaces ? "insert or replace into " : "insert into ") +
                       tableAndColumns(target) + " values " + marks;
    for (std::size_t row = 1; row < rows; ++row) {
        text.append(",").append(marks);
    }
    return text;
}

/// The values of a statement that runs many times. Most are the same from one run to the next, and stay
/// bound.
class Bindings {
public:
    explicit Bindings(sqlite3_stmt* statement)
        : m_statement(statement), m_bound(sqlite3_bind_parameter_count(statement)) {}
    ~Bindings() { sqlite3_clear_bindings(m_statement); }

    /// Places count from 0.
    void set(std::size_t place, std::span<const Value> values) {
        for (const Value& value : values) {
            Bound& bound = m_bound[place++];
            if (bound.value != value && rebind(static_cast<int>(place), bound, value) != SQLITE_OK) {
                fail(sqlite3_db_handle(m_statement));
            }
        }
    }

private:
    struct Bound {
        std::optional<Value> value;
        std::string text;  ///< What a text value points into, as the source's own is gone with its next row.
    };

    int rebind(int index, Bound& bound, const Value& value) {
        if (const auto* number = std::get_if<std::int64_t>(&value)) {
            bound.value = *number;
            return sqlite3_bind_int64(m_statement, index, *number);
        }
        bound.text = std::get<std::string_view>(value);
        bound.value = bound.text;
        return bindText(m_statement, index, bound.text, SQLITE_STATIC);
    }

    sqlite3_stmt* const m_statement;
    std::vector<Bound> m_bound;
};

class SQLiteCursor final : public Cursor {
public:
    SQLiteCursor(Statement statement, Turn turn)
        : m_statement(std::move(statement)), m_turn(std::move(turn)) {}
    ~SQLiteCursor() override { sqlite3_reset(m_statement.get()); }

    bool next() override {
        m_isOpen = std::exchange(m_isOpen, false) && isAtRow(m_statement.get(), stepInOneSnapshot());
        return m_isOpen;
    }

    std::int64_t number(int column) const override { return sqlite3_column_int64(m_statement.get(), column); }

    std::string_view text(int column) const override {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement.get(), column));
        return {bytes ? bytes : "",
                static_cast<std::size_t>(sqlite3_column_bytes(m_statement.get(), column))};
    }

private:
    /// Only the first step can meet a newer schema: from then on the statement holds its snapshot. A table
    /// that has gone fails the statement's new preparation.
    int stepInOneSnapshot() {
        sqlite3_stmt* const statement = m_statement.get();
        const int stepped = stepOrReset(statement);
        if (stepped != SQLITE_SCHEMA || m_transaction || !sqlite3_stmt_readonly(statement) ||
            !sqlite3_get_autocommit(sqlite3_db_handle(statement))) {
            return stepped;
        }
        m_transaction.emplace(sqlite3_db_handle(statement));
        return stepOrReset(statement);
    }

    // In this order, so that the statement is reset before its transaction ends, and that ends before the
    // next writer's turn.
    const Statement m_statement;
    const Turn m_turn;
    std::optional<ReadTransaction> m_transaction;
    bool m_isOpen = true;
};

class SQLiteConnection final : public Connection {
public:
    SQLiteConnection(const std::string& path, std::shared_ptr<WriterQueue> writers)
        : m_writers(std::move(writers)) {
        sqlite3* database = nullptr;
        const int result =
            sqlite3_open_v2(path.c_str(), &database,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        m_database.reset(database);
        if (result != SQLITE_OK) {
            failToOpen(path, result);
        }
        sqlite3_busy_timeout(database, kBusyMilliseconds);
        run(prepare(kDurable));
        // Some builds overwrite every freed page, which doubles the cost of moving an alarm to the history.
        run(prepare("pragma secure_delete = fast"));
        if (!isInWalMode("pragma journal_mode")) {
            const Turn turn(*m_writers);
            if (!isInWalMode("pragma journal_mode = wal")) {
                throw SAException("SQLite: " + path + " cannot have a write-ahead log");
            }
        }
    }

    Engine engine() const override { return Engine::SQLite; }
    bool isConnected() override { return !m_isBroken; }

    long execute(const std::string& statement, std::span<const Value> values) override {
        if (statement.starts_with("grant ")) {
            return 0;  // Whoever may read the file may read every table.
        }
        const Turn turn = turnToWrite();
        const std::int64_t changesBefore = sqlite3_total_changes64(m_database.get());
        if (statement.starts_with(kTruncate) && !isInTransaction()) {
            withoutWaitingForDisk([&] { run(prepare(statement)); });  // only temporary tables are truncated
        } else {
            run(statementFor(statement, values), values);
        }
        return static_cast<long>(sqlite3_total_changes64(m_database.get()) - changesBefore);
    }

    std::unique_ptr<Cursor> query(const std::string& statement, std::span<const Value> values) override {
        Statement prepared = statementFor(statement, values);
        bindValues(prepared.get(), values, SQLITE_TRANSIENT);
        Turn turn = sqlite3_stmt_readonly(prepared.get()) ? Turn() : turnToWrite();
        return std::make_unique<SQLiteCursor>(std::move(prepared), std::move(turn));
    }

    void insert(const InsertTarget& target, const RowSource& rows) override {
        const auto insertRows = [&] {
            const std::size_t inGroups = rows.rows - rows.rows % kRowsPerStatement;
            insertRange(target, rows, 0, inGroups, kRowsPerStatement);
            insertRange(target, rows, inGroups, rows.rows, 1);
        };
        if (m_transactionTurn) {
            underSavepoint(*this, insertRows);
        } else if (target.isTemporary) {
            withoutWaitingForDisk([&] { transact(*this, insertRows); });
        } else {
            transact(*this, insertRows);
        }
    }

    bool tableExists(const std::string& table) override {
        const Value name[] = {identifier(table)};
        return query(
                   "select 1 from sqlite_master where type in ('table', 'view') and name = :v1 collate nocase",
                   name)
            ->next();
    }

    void begin() override {
        Turn turn = turnToWrite();
        run(cached("begin immediate"));
        m_transactionTurn = std::move(turn);
    }

    void commit() override {
        run(cached("commit"));
        m_transactionTurn = {};
    }

    void rollback() override {
        if (isInTransaction()) {
            m_isBroken = sqlite3_exec(m_database.get(), "rollback", nullptr, nullptr, nullptr) != SQLITE_OK;
        }
        m_transactionTurn = {};
    }

private:
    bool isInTransaction() const { return sqlite3_get_autocommit(m_database.get()) == 0; }

    /// Inserts the rows [first, last), so many to a statement.
    void insertRange(const InsertTarget& target, const RowSource& rows, std::size_t first, std::size_t last,
                     std::size_t rowsPerStatement) {
        const Statement statement = cached(insertStatement(target, rowsPerStatement));
        Bindings bindings(statement.get());
        std::vector<Value> values(rows.columns);
        for (std::size_t row = first; row < last; ++row) {
            rows.fill(row, values);
            const std::size_t place = (row - first) % rowsPerStatement;
            bindings.set(place * rows.columns, values);
            if (place + 1 == rowsPerStatement) {
                step(statement.get());
            }
        }
    }

    /// SQLite has no unlogged tables; this is the nearest to them. Only outside a transaction.
    void withoutWaitingForDisk(const std::function<void()>& work) {
        const auto beDurableAgain = [this] {
            m_isBroken |= sqlite3_exec(m_database.get(), kDurable, nullptr, nullptr, nullptr) != SQLITE_OK;
        };
        try {
            run(prepare("pragma synchronous = normal"));
            work();
        } catch (...) {
            beDurableAgain();
            throw;
        }
        beDurableAgain();
    }

    bool isInWalMode(const std::string& pragma) {
        SQLiteCursor mode(prepare(pragma), {});
        return mode.next() && mode.text(0) == "wal";
    }

    /// Empty inside a transaction, which has its turn already.
    Turn turnToWrite() {
        if (!m_transactionTurn) {
            return Turn(*m_writers);
        }
        if (!isInTransaction()) {
            throw SAException("SQLite: an earlier error has ended the transaction");
        }
        return {};
    }

    Statement prepare(const std::string& text) {
        const std::string worded = inSQLiteWording(text);
        sqlite3_stmt* prepared = nullptr;
        const char* rest = nullptr;
        if (sqlite3_prepare_v2(m_database.get(), worded.c_str(), -1, &prepared, &rest) != SQLITE_OK) {
            fail(m_database.get());
        }
        Statement statement(prepared, sqlite3_finalize);
        if (!statement || worded.find_first_not_of(" \n", rest - worded.c_str()) != std::string::npos) {
            throw SAException("SQLite: not exactly one statement");
        }
        return statement;
    }

    Statement cached(const std::string& text) {
        if (const auto found = m_statements.find(text); found != m_statements.end()) {
            return found->second;
        }
        if (m_statements.size() == kMaxCachedStatements) {
            m_statements.clear();
        }
        return m_statements.emplace(text, prepare(text)).first->second;
    }

    /// A statement without values has its ids in its text, and hardly ever comes again.
    Statement statementFor(const std::string& text, std::span<const Value> values) {
        return values.empty() ? prepare(text) : cached(text);
    }

    // In this order, so that an open transaction has ended with the database before the next writer's turn.
    const std::shared_ptr<WriterQueue> m_writers;
    Turn m_transactionTurn;
    std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> m_database{nullptr, sqlite3_close_v2};
    std::unordered_map<std::string, Statement> m_statements;
    bool m_isBroken = false;
};

class SQLiteDriver final : public Driver {
public:
    explicit SQLiteDriver(std::string path) : m_path(std::move(path)) {}

    int clientType() const override { return DbClient::SQLite; }

    std::unique_ptr<Connection> connect() override {
        return std::make_unique<SQLiteConnection>(m_path, m_writers);
    }

private:
    const std::string m_path;
    const std::shared_ptr<WriterQueue> m_writers = std::make_shared<WriterQueue>();
};

}  // namespace

std::shared_ptr<Driver> makeSQLiteDriver(const std::string& path) {
    // Each of these could give every connection a database of its own.
    if (path.empty() || path == ":memory:" || path.starts_with("file:")) {
        throw SAException("SQLite: the connection string must give the path of a file");
    }
    // Connections are opened as they are needed, and the host may have changed its folder by then.
    std::error_code error;
    const std::u8string absolute =
        std::filesystem::absolute(KofaCommonUtils::STR2WSTR(path), error).u8string();
    return std::make_shared<SQLiteDriver>(error ? path : std::string(absolute.begin(), absolute.end()));
}

}  // namespace Kofafm::db
