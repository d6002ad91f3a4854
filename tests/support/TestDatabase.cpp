/*
 * Gives a test a real database of its own and puts a scripted layer between it and the library.
 * driver() wraps the real driver and its connections, which report the calls that can be disturbed
 * to a shared Script before passing them on. The Script notes the call and may run an action,
 * throw, or limit the rows of a query. The test's own statements go through a separate, unwrapped
 * connection, so they are neither noted nor disturbed.
 */
#include "support/TestDatabase.h"

#include <algorithm>
#include <atomic>
#include <list>
#include <optional>
#include <random>

#include "alarmstore/outside/database/Access.h"
#include "alarmstore/outside/sysutil/Locks.h"
#include "support/TempFolder.h"

namespace Kofafm::test {

namespace {

// Zero cannot serve as this mark, since a query that fails on its very first row is a valid wish.
constexpr int kNeverFails = -1;

[[noreturn]] void failOnPurpose(const std::string& call) {
    throw SAException("failed on purpose: " + call);
}

// One planned interference. An action takes precedence over a row limit, and with neither of them
// set the matching call fails.
struct Disturbance {
    CallMatcher matches;
    // Counts down with each matching call, and the disturbance is due once it no longer stands
    // above zero.
    int skip = 0;
    bool lasts = false;
    /// What happens in place of a failure of the call, if anything.
    std::function<void()> action;
    std::optional<int> failsAfterRows;
};

/// What the test wants to happen to the library's calls, and what they were.
struct Script {
    void add(Disturbance disturbance) {
        const MutexGuard guard(mutex);
        disturbances.push_back(std::move(disturbance));
    }

    /// Notes the call and disturbs it. Answers how many rows it may give, if it is a query.
    int meet(const std::string& call, bool isQuery = false) {
        bool fails = false;
        int rows = kNeverFails;
        // takeDue() has released the mutex and handed out copies by now, so an action may itself
        // call heal() or add disturbances.
        for (const Disturbance& disturbance : takeDue(call, isQuery)) {
            if (disturbance.action) {
                disturbance.action();
            } else if (disturbance.failsAfterRows) {
                rows = *disturbance.failsAfterRows;
            } else {
                fails = true;
            }
        }
        // The exception waits until the loop is over, so an action that is due on the same call
        // still runs.
        if (fails) {
            failOnPurpose(call);
        }
        return rows;
    }

    std::vector<Disturbance> takeDue(const std::string& call, bool isQuery) {
        const MutexGuard guard(mutex);
        // The call is noted before it is matched, so calls() also shows those that are then made
        // to fail.
        calls.push_back(call);
        std::vector<Disturbance> due;
        for (auto next = disturbances.begin(); next != disturbances.end();) {
            // `next` moves on before the entry may be erased. Erasing from a list leaves iterators
            // to other entries valid.
            const auto disturbance = next++;
            // The order of the tests matters: `skip` is decremented only for a call that matches,
            // and a row limit is not used up by a call that is no query. With skip = 1 the first
            // match sees 1 > 0 and passes, and the second sees 0 > 0 and is due. A lasting entry
            // then goes below zero and stays due.
            if ((disturbance->failsAfterRows && !isQuery) || !disturbance->matches(call) ||
                disturbance->skip-- > 0) {
                continue;
            }
            due.push_back(*disturbance);
            if (!disturbance->lasts) {
                disturbances.erase(disturbance);
            }
        }
        return due;
    }

    std::atomic<int> pretendedClientType = DbClient::None;
    // Kept apart from the disturbances because this failure comes after the real call, while those
    // take effect before it.
    std::atomic<bool> losesAnswerToCommit = false;
    ACE_Thread_Mutex mutex;
    std::list<Disturbance> disturbances;
    std::vector<std::string> calls;
};

class FailingCursor : public db::Cursor {
public:
    FailingCursor(std::unique_ptr<db::Cursor> real, int rows) : m_real(std::move(real)), m_rowsLeft(rows) {}

    bool next() override {
        // With a limit of 2, two calls reach the real cursor and the third throws, even if the
        // real rows end there. A result with fewer rows than the limit ends normally before the
        // failure is reached.
        if (m_rowsLeft-- <= 0) {
            failOnPurpose("next row");
        }
        return m_real->next();
    }
    std::int64_t number(int column) const override { return m_real->number(column); }
    std::string_view text(int column) const override { return m_real->text(column); }

private:
    std::unique_ptr<db::Cursor> m_real;
    int m_rowsLeft;
};

class ScriptedConnection : public db::Connection {
public:
    ScriptedConnection(std::unique_ptr<db::Connection> real, std::shared_ptr<Script> script)
        : m_real(std::move(real)), m_script(std::move(script)) {}

    db::Engine engine() const override { return m_real->engine(); }
    bool isConnected() override { return m_real->isConnected(); }

    long execute(const std::string& statement, std::span<const db::Value> values) override {
        m_script->meet(statement);
        return m_real->execute(statement, values);
    }
    std::unique_ptr<db::Cursor> query(const std::string& statement,
                                      std::span<const db::Value> values) override {
        // Asked before the real query, so that a failing call throws here and does not reach the
        // engine.
        const int rows = m_script->meet(statement, true);
        auto cursor = m_real->query(statement, values);
        return rows == kNeverFails ? std::move(cursor)
                                   : std::make_unique<FailingCursor>(std::move(cursor), rows);
    }
    void insert(const db::InsertTarget& target, const db::RowSource& rows) override {
        m_script->meet("insert into " + target.table);
        m_real->insert(target, rows);
    }
    bool tableExists(const std::string& table) override {
        m_script->meet("exists " + table);
        return m_real->tableExists(table);
    }
    void begin() override {
        m_script->meet("begin");
        m_real->begin();
    }
    void commit() override {
        m_script->meet("commit");
        m_real->commit();
        // The real commit has succeeded by now, so the caller sees an error for data that is
        // stored. The exchange resets the flag in the same step, and so one commit alone is
        // affected.
        if (m_script->losesAnswerToCommit.exchange(false)) {
            failOnPurpose("the answer to a commit");
        }
    }
    // Passed on without asking the script, so even a disturbance that matches any call lets a
    // rollback through.
    void rollback() override { m_real->rollback(); }

private:
    std::unique_ptr<db::Connection> m_real;
    std::shared_ptr<Script> m_script;
};

class ScriptedDriver : public db::Driver {
public:
    ScriptedDriver(std::shared_ptr<db::Driver> real, std::shared_ptr<Script> script)
        : m_real(std::move(real)), m_script(std::move(script)) {}

    int clientType() const override {
        // DbClient::None stands for no pretence, and the real driver's answer is then given.
        const int pretended = m_script->pretendedClientType;
        return pretended == DbClient::None ? m_real->clientType() : pretended;
    }
    std::unique_ptr<db::Connection> connect() override {
        m_script->meet("connect");
        return std::make_unique<ScriptedConnection>(m_real->connect(), m_script);
    }

private:
    std::shared_ptr<db::Driver> m_real;
    std::shared_ptr<Script> m_script;
};

std::string connectionStringFor(const std::string& schema) {
    const char* server = std::getenv("ALARMSTORE_POSTGRESQL");
    if (server == nullptr) {
        throw std::runtime_error("ALARMSTORE_POSTGRESQL names no server; scripts/test starts one");
    }
    const std::string uri = server;
    // A URI without parameters gets "?" and one that has some gets "&". The "%3D" is an encoded
    // "=", so the server receives -csearch_path=SCHEMA as a session option, and unqualified table
    // names on such a connection refer to the test's schema.
    return uri + (uri.find('?') == std::string::npos ? "?" : "&") + "application_name=" + schema +
           "&options=-csearch_path%3D" + schema;
}

}  // namespace

CallMatcher anyCall() {
    return [](const std::string&) { return true; };
}

CallMatcher callWith(std::string text) {
    // Finds the text anywhere in the call and minds upper and lower case, so it must be spelled as
    // the statement spells it.
    return [text = std::move(text)](const std::string& call) { return call.find(text) != std::string::npos; };
}

CallMatcher insertInto(const std::string& tablePrefix) {
    return callWith("insert into " + tablePrefix);
}

struct TestDatabase::Parts {
    /// Runs `work` on the test's own connection, which outlives a restart of the server.
    template <class Work>
    auto outside(Work work) {
        // The lock is held while `work` runs because all callers share one connection. `work` must
        // therefore not call outside() again.
        const MutexGuard guard(mutex);
        if (!own || !own->isConnected()) {
            // Connects through the real driver and not the scripted one, the first time it is
            // needed and again after the connection was lost.
            own = real->connect();
        }
        return work(*own);
    }

    template <class T, class Read>
    std::vector<T> firstColumn(const std::string& query, Read read) {
        return outside([&](db::Connection& connection) {
            std::vector<T> column;
            for (const auto rows = connection.query(query); rows->next();) {
                // text() gives a view, of which emplace_back makes a string of its own before the
                // next row is fetched.
                column.emplace_back(std::invoke(read, *rows, 0));
            }
            return column;
        });
    }

    db::Engine engine;
    // Declared before the driver and the connection, so it is destroyed after them and the test's
    // connection is closed before the folder is removed.
    std::optional<TempFolder> folder;
    /// On PostgreSQL, a schema is a database of one's own that is much quicker to make.
    std::string schema;
    std::string connectionString;
    std::shared_ptr<db::Driver> real;
    std::shared_ptr<Script> script = std::make_shared<Script>();

    ACE_Thread_Mutex mutex;
    std::unique_ptr<db::Connection> own;
};

TestDatabase::TestDatabase(db::Engine engine) : m_parts(std::make_unique<Parts>()) {
    m_parts->engine = engine;
    if (engine == db::Engine::SQLite) {
        m_parts->connectionString = "sqlite:" + (m_parts->folder.emplace().path() / "alarms.db").string();
    } else {
        std::random_device random;
        // Two random numbers keep tests apart that run on the same server at the same time.
        m_parts->schema = "test_" + std::to_string(random()) + "_" + std::to_string(random());
        m_parts->connectionString = connectionStringFor(m_parts->schema);
    }
    // The driver must exist before execute() can connect through it. The connection already names
    // the schema in its search path before the schema is created, which PostgreSQL accepts.
    m_parts->real = db::makeDriver(m_parts->connectionString);
    if (engine == db::Engine::PostgreSQL) {
        execute("create schema " + m_parts->schema);
    }
}

TestDatabase::~TestDatabase() {
    try {
        if (engine() == db::Engine::PostgreSQL) {
            // The cascade takes along whatever tables and views the test has left in the schema.
            execute("drop schema " + m_parts->schema + " cascade");
        }
    } catch (const SAException&) {
        // The test has stopped the server, whose data goes with it.
    }
}

db::Engine TestDatabase::engine() const {
    return m_parts->engine;
}

const std::string& TestDatabase::connectionString() const {
    return m_parts->connectionString;
}

std::shared_ptr<db::Driver> TestDatabase::driver() const {
    // Each call makes a new wrapper around the same driver and the same script, so disturbances
    // and noted calls carry over when the platform is started again.
    return std::make_shared<ScriptedDriver>(m_parts->real, m_parts->script);
}

void TestDatabase::execute(const std::string& statement) {
    m_parts->outside([&](db::Connection& connection) { connection.execute(statement); });
}

std::vector<long> TestDatabase::numbers(const std::string& query) {
    return m_parts->firstColumn<long>(query, &db::Cursor::number);
}

std::vector<std::string> TestDatabase::texts(const std::string& query) {
    return m_parts->firstColumn<std::string>(query, &db::Cursor::text);
}

long TestDatabase::number(const std::string& query) {
    const std::vector<long> all = numbers(query);
    // Both no row and several rows are refused, so a query that misses its row cannot pass for a
    // value.
    if (all.size() != 1) {
        throw std::runtime_error(std::to_string(all.size()) + " rows for: " + query);
    }
    return all.front();
}

bool TestDatabase::tableExists(const std::string& table) {
    return m_parts->outside([&](db::Connection& connection) { return connection.tableExists(table); });
}

std::vector<std::string> TestDatabase::logTables(const std::string& prefix) {
    // Sorting by length first puts PREFIX_2 before PREFIX_10, which an order by name alone would
    // reverse.
    std::vector<std::string> tables = texts(
        engine() == db::Engine::SQLite
            ? "select name from sqlite_master where type = 'table' order by length(name), name"
            : "select tablename from pg_tables where schemaname = current_schema() order by length(tablename), tablename");
    // Keeps a name only if nothing but digits follows the prefix and its underscore: for
    // "tbl_alm_log", "tbl_alm_log_12" stays and "tbl_alm_log_x" goes.
    std::erase_if(tables, [start = prefix + "_"](const std::string& table) {
        return !table.starts_with(start) ||
               table.find_first_not_of("0123456789", start.size()) != std::string::npos;
    });
    return tables;
}

void TestDatabase::failOnce(CallMatcher matcher, int skip) {
    m_parts->script->add({.matches = std::move(matcher), .skip = skip});
}

void TestDatabase::failAlways(CallMatcher matcher, int skip) {
    m_parts->script->add({.matches = std::move(matcher), .skip = skip, .lasts = true});
}

void TestDatabase::failAfterRows(CallMatcher matcher, int rows) {
    m_parts->script->add({.matches = std::move(matcher), .failsAfterRows = rows});
}

void TestDatabase::loseAnswerToCommit() {
    m_parts->script->losesAnswerToCommit = true;
}

void TestDatabase::before(CallMatcher matcher, std::function<void()> action) {
    m_parts->script->add({.matches = std::move(matcher), .action = std::move(action)});
}

// Leaves the noted calls and the pretended client type as they are.
void TestDatabase::heal() {
    const MutexGuard guard(m_parts->script->mutex);
    m_parts->script->disturbances.clear();
    m_parts->script->losesAnswerToCommit = false;
}

void TestDatabase::pretendClientType(int clientType) {
    m_parts->script->pretendedClientType = clientType;
}

std::vector<std::string> TestDatabase::calls(const CallMatcher& matcher) const {
    const MutexGuard guard(m_parts->script->mutex);
    std::vector<std::string> found;
    // The matcher runs under the script's mutex, so it must not call anything on this database
    // that takes that mutex again.
    std::ranges::copy_if(m_parts->script->calls, std::back_inserter(found), matcher);
    return found;
}

void TestDatabase::forgetCalls() {
    const MutexGuard guard(m_parts->script->mutex);
    m_parts->script->calls.clear();
}

}  // namespace Kofafm::test
