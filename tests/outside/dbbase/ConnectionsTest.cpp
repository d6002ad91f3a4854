/*
 * Runs the pooled database connections against real engines and checks what is left behind when a
 * transaction, a statement or a server session ends badly. Most tests write to one small table
 * through guards or helpers, then compare the rows that remain with the database calls that the
 * fixture recorded. The fixture can also make chosen calls fail or run a hook before them. A
 * second fixture ends the server sessions themselves, and the last test, about the limit of
 * threads per call site, needs no database.
 */
#include <atomic>
#include <latch>
#include <list>
#include <thread>

#include "alarmstore/outside/Platform.h"
#include "alarmstore/outside/dbbase/BulkReaderHelper.h"
#include "alarmstore/outside/dbbase/ConnectionGuard.h"
#include "alarmstore/outside/dbbase/ConnectionPool.h"
#include "alarmstore/outside/dbbase/DBTools.h"
#include "alarmstore/outside/dbbase/ThreadLimit.h"
#include "alarmstore/outside/dbbase/WithConnection.h"
#include "support/PlatformTest.h"

namespace Kofafm::test {
namespace {

constexpr char kInsert[] = "insert into tbl_fm_name_value (name, value) values ('a', 'b')";

class Connections : public PlatformTest {
protected:
    std::vector<std::string> names() {
        return database().texts("select name from tbl_fm_name_value order by value");
    }

    // Stores the names with the numbers 1, 2, 3 and so on as their values, so that names() returns
    // them in the order given. Each call starts at 1 again, so rows of two calls have no fixed
    // order between them.
    static void insertNames(SAPooledConnection& connection, const std::vector<std::string>& all) {
        SACommand command(connection);
        command.SetExecBatch(true);
        command.setCommandText("insert into tbl_fm_name_value (name,value) values (:v1,:v2)");
        long place = 0;
        for (const std::string& name : all) {
            command.Param(1) = name;
            command.Param(2) = ++place;
            command.EndRow();
        }
        command.Execute();
    }
};

TEST_P(Connections, KeepABatchOnlyWhenItsTransactionIsCommitted) {
    const ConnectionGuard guard;
    ASSERT_TRUE(guard);
    {
        // The scope ends without a commit, and the guard's end must undo the batch before the next
        // transaction begins on the same connection. Otherwise "lost" would turn up among the
        // names read below.
        CTransGuard abandoned(guard.connection());
        abandoned.begin_tran();
        insertNames(guard.connection(), {"lost"});
    }
    CTransGuard transaction(guard.connection());
    transaction.begin_tran();
    insertNames(guard.connection(), {"one", "two"});
    transaction.commit_tran();

    SABulkReaderHelper reader(guard.connection());
    reader.setSqlStatement("select name from tbl_fm_name_value order by value", {true});
    std::vector<std::string> read;
    while (const db::Cursor* row = reader.nextRow()) {
        read.emplace_back(row->text(0));
    }
    EXPECT_THAT(read, ElementsAre("one", "two"));
    EXPECT_EQ(names(), read);
}

TEST_P(Connections, ComeBackToThePoolWithoutTheirTransaction) {
    const auto insert = [](db::Connection& connection) { connection.execute(kInsert); };
    // Three inserts run in this test, and one row may stay: the first loses its commit, the second
    // is left in an open transaction, the third is committed.
    database().failOnce(callWith("commit"));
    EXPECT_EQ(db::inTransaction("inserting", insert), FM_FAIL);
    EXPECT_THAT(traces().containing("inserting, database error"), SizeIs(1));
    db::withConnection("forgetting to commit", [&](db::Connection& connection) {
        connection.begin();
        insert(connection);
    });

    EXPECT_EQ(db::inTransaction("inserting", insert), FM_SUCCESS);
    EXPECT_THAT(names(), SizeIs(1));
    // No new connection was opened, so the one that came back with an open transaction was cleaned
    // and lent again, not thrown away.
    EXPECT_THAT(database().calls(callWith("connect")), IsEmpty());
}

TEST_P(Connections, SelectByAConditionOfAnyTextsAndLength) {
    // A quote that would widen the condition, a backslash at the end, and marks that look like
    // parameters. Each must be matched as plain text.
    const std::vector<std::string> chosen = {"x' or '1' = '1", "back\\", "?:v1"};
    insertNames(ConnectionGuard().connection(), chosen);
    insertNames(ConnectionGuard().connection(), {"kept"});
    ISAStatement statement;
    const auto deleteChosen = [&] {
        return CFMDBTools::ExecuteSQL("delete from tbl_fm_name_value where " + statement.GetCondition());
    };
    // A statement without conditions matches no row instead of every row, so all 3 + 1 names are
    // still there.
    EXPECT_EQ(deleteChosen(), FM_SUCCESS);
    EXPECT_THAT(names(), SizeIs(4));

    // Each of the three names is added 500 times. One row cannot have three names, so the
    // conditions must be joined as alternatives, and their number must not break the statement.
    for (std::size_t i = 0; i < 1500; ++i) {
        statement.AddCondition("name", CFMDBTools::getFiltSql(chosen[i % chosen.size()]));
    }
    // The column name becomes part of the SQL itself, so anything but a plain name is refused with
    // an exception. The statement keeps its earlier conditions and still works afterwards.
    EXPECT_THROW(statement.AddCondition("x; drop table y", "z"), SAException);
    EXPECT_EQ(deleteChosen(), FM_SUCCESS);
    EXPECT_THAT(names(), ElementsAre("kept"));
}

TEST_P(Connections, ShowFinishedAlarmsThroughAViewThatIsMadeOnce) {
    database().execute(
        "insert into tbl_cur_alm (Csn, IsCleared, IsConfirmed) values (1, 1, 0), (2, 1, 1), (3, 0, 1)");
    // The refused name must not have dropped the table, because the view made next reads its
    // alarms. Of those, alarm 1 is cleared but not confirmed and alarm 3 is confirmed but not
    // cleared, which leaves 2.
    EXPECT_EQ(CFMDBTools::createCurAlmTableView("x as select 1; drop table tbl_cur_alm; --"), FM_FAIL);
    EXPECT_EQ(CFMDBTools::createCurAlmTableView("finished"), FM_SUCCESS);
    EXPECT_EQ(CFMDBTools::createCurAlmTableView("finished"), FM_SUCCESS);
    EXPECT_THAT(rowsOf("finished"), ElementsAre(2));

    bool exists = false;
    EXPECT_EQ(CFMDBTools::IsTableExist("finished", exists), FM_SUCCESS);
    EXPECT_TRUE(exists);
    // A look-up that fails is reported as a failure, so that a caller does not mistake it for a
    // missing table.
    database().failOnce(anyCall());
    EXPECT_EQ(CFMDBTools::IsTableExist("finished", exists), FM_FAIL);
}

TEST_P(Connections, DoNotRepeatAStatementThatFailedByItself) {
    EXPECT_EQ(CFMDBTools::ExecuteSQL("delete from nowhere"), FM_FAIL);
    // The connection still works after such an error, so trying again on another one would bring
    // the same result.
    EXPECT_THAT(database().calls(), SizeIs(1));
}

TEST_P(Connections, SayWhyThereIsNone) {
    {
        // With the idle connection on loan, each further guard has to open a new one and so meets
        // the failing connect.
        const ConnectionGuard takesTheIdleOne;
        database().failAlways(callWith("connect"));
        // One attempt more than the pool has loans. If a failed attempt kept its place, the pool
        // would be used up and the guard after heal() would get nothing.
        for (int attempt = 0; attempt <= ConnectionPool::kMaxLoans; ++attempt) {
            EXPECT_FALSE(ConnectionGuard());
        }
        EXPECT_THAT(traces().containing("Get database connection throw SAException!"), Not(IsEmpty()));
        database().heal();
        EXPECT_TRUE(ConnectionGuard());
    }
    Platform::stop();
    EXPECT_EQ(CFMDBTools::ExecuteSQL(kInsert), FM_FAIL);
    EXPECT_THAT(traces().containing("FMDB_CONNECTION_GUARD Get database connection fail!"), SizeIs(1));
}

TEST_P(Connections, AreAwaitedWhileAllAreOnLoan) {
    const auto pool = std::make_shared<ConnectionPool>(database().driver(), 1);
    std::list<FMAutoTransaction> loans;
    for (int loan = 0; loan < ConnectionPool::kMaxLoans; ++loan) {
        ASSERT_NE(loans.emplace_back(pool, ACE_Time_Value::zero).getConn(), nullptr);
    }
    EXPECT_EQ(FMAutoTransaction(pool, ACE_Time_Value::zero).getConn(), nullptr);

    // The loan may come back before or after the wait begins, and both orders must work. The
    // thread is declared last, so it is joined before the list and the pool go away.
    const std::jthread giver([&] { loans.pop_back(); });
    EXPECT_NE(FMAutoTransaction(pool, ACE_Time_Value(kHour)).getConn(), nullptr);
}

ON_BOTH_ENGINES(Connections);

class BrokenConnections : public Connections {
protected:
    // Ends the other sessions of this application and waits up to 60000 ms for each to be gone, so
    // the next call of a test meets connections that are already dead.
    void breakAll() {
        database().numbers(
            "select pg_terminate_backend(pid, 60000) from pg_stat_activity where application_name = current_setting('application_name') and pid <> pg_backend_pid()");
    }
};

TEST_P(BrokenConnections, LeaveThePoolBeforeTheyAreLent) {
    breakAll();
    EXPECT_EQ(CFMDBTools::ExecuteSQL(kInsert, CFMDBTools::kOneConnection), FM_SUCCESS);
    // The dead connection was noticed before the statement was sent, so the one connection allowed
    // to the caller is the new one.
    EXPECT_THAT(database().calls(), ElementsAre("connect", kInsert));
}

TEST_P(BrokenConnections, AreReplacedAsOftenAsTheCallerAllows) {
    // The session ends after the connection was lent, which a check before lending cannot notice.
    // With one connection allowed the insert fails; by default it is repeated on another, and one
    // row shows that the first try left none.
    database().before(callWith(kInsert), [&] { breakAll(); });
    EXPECT_EQ(CFMDBTools::ExecuteSQL(kInsert, CFMDBTools::kOneConnection), FM_FAIL);
    database().before(callWith(kInsert), [&] { breakAll(); });
    EXPECT_EQ(CFMDBTools::ExecuteSQL(kInsert), FM_SUCCESS);
    EXPECT_THAT(names(), SizeIs(1));
}

TEST_P(BrokenConnections, NeverPassForTheEndOfAResultOrOfAnInsert) {
    const auto readAll = [&](db::Connection& connection) {
        // The result is long enough that rows are still outstanding when the session ends. If
        // next() took the loss for the last row, the reading would count as a success.
        const auto rows = connection.query("select generate_series(1, 100000000)");
        rows->next();
        breakAll();
        while (rows->next()) {
        }
    };
    EXPECT_EQ(db::withConnection("reading", readAll), FM_FAIL);

    // Breaks the sessions while the rows are still being produced. None of those already handed
    // over may remain.
    const auto fill = [&](std::size_t row, std::span<db::Value> values) {
        if (row == 1) {
            breakAll();
        }
        values[0] = static_cast<long>(row);
    };
    const auto insertAll = [&](db::Connection& connection) {
        connection.insert({"tbl_cur_alm", {"Csn"}}, {100'000, 1, fill});
    };
    EXPECT_EQ(db::inTransaction("inserting", insertAll), FM_FAIL);
    EXPECT_THAT(currentRows(), IsEmpty());
}

// A file has no connection that could break.
INSTANTIATE_TEST_SUITE_P(, BrokenConnections, testing::Values(db::Engine::PostgreSQL), engineName);

TEST(ThreadLimit, HoldsBackOnlyTheThreadsOfAFullCallSite) {
    std::list<CFMThreadLimitSingle> inside;
    for (int place = 0; place < CFMThreadLimitSingle::kThreadsPerSite; ++place) {
        inside.emplace_back(__FILE__, 1);
    }
    std::atomic<bool> hasPlace = false;
    std::latch arrived(1);
    const std::jthread latecomer([&] {
        const CFMThreadLimitSingle otherSite(__FILE__, 2);
        arrived.count_down();
        const CFMThreadLimitSingle fullSite(__FILE__, 1);
        EXPECT_TRUE(hasPlace);
    });
    arrived.wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Set before the place is given up, so a latecomer who is let in properly sees true. The pause
    // before it gives one who is let in too early time to see false.
    hasPlace = true;
    inside.pop_back();
}

}  // namespace
}  // namespace Kofafm::test
