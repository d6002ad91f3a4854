#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "alarmstore/outside/database/Driver.h"

namespace Kofafm::test {

/// Picks out database calls by their text: a statement as it was given to the driver, or "connect", "begin",
/// "commit", "insert into TABLE" for a bulk insert, and "exists TABLE". A rollback is no call.
using CallMatcher = std::function<bool(const std::string& call)>;

CallMatcher anyCall();
CallMatcher callWith(std::string text);
/// Inserts into a table whose name starts so.
CallMatcher insertInto(const std::string& tablePrefix);

/// A fresh, empty, real database that is gone with this object, behind a driver that can be watched and made
/// to fail. Thread-safe. PostgreSQL is the server that ALARMSTORE_POSTGRESQL names; without one the test
/// fails.
class TestDatabase {
public:
    explicit TestDatabase(db::Engine engine);
    ~TestDatabase();

    db::Engine engine() const;
    const std::string& connectionString() const;
    /// The wrapped driver, for Platform::start.
    std::shared_ptr<db::Driver> driver() const;

    // ---- Looking in from outside, on a connection of the test's own that never fails on purpose.

    void execute(const std::string& statement);
    /// The first column of each row.
    std::vector<long> numbers(const std::string& query);
    std::vector<std::string> texts(const std::string& query);
    /// The one value of a query.
    long number(const std::string& query);
    bool tableExists(const std::string& table);
    /// The tables (not views) named PREFIX_1, PREFIX_2 ..., by ascending id, whether registered or not.
    std::vector<std::string> logTables(const std::string& prefix);

    // ---- Disturbing the library's calls. A call that is made to fail does not reach the engine.

    /// Fails one matching call, after letting `skip` of them pass.
    void failOnce(CallMatcher matcher, int skip = 0);
    /// Fails every matching call, after letting `skip` of them pass.
    void failAlways(CallMatcher matcher, int skip = 0);
    /// Lets the next matching query give `rows` rows, and then fails it.
    void failAfterRows(CallMatcher matcher, int rows);
    /// Lets the next commit take effect, and then fails it.
    void loseAnswerToCommit();
    /// Runs `action` once, on the calling thread, just before the next matching call.
    void before(CallMatcher matcher, std::function<void()> action);
    /// Withdraws all of the above.
    void heal();
    /// Makes the driver report another kind of client.
    void pretendClientType(int clientType);

    /// The library's calls since forgetCalls(), the failed ones included.
    std::vector<std::string> calls(const CallMatcher& matcher = anyCall()) const;
    void forgetCalls();

private:
    struct Parts;
    const std::unique_ptr<Parts> m_parts;
};

}  // namespace Kofafm::test
