/*
 * Runs the database drivers against small scratch tables, notes and batch, to pin down what
 * callers may rely on with either engine: values kept byte for byte, inserts that succeed or fail
 * as a whole, honest commits, and statements that work although an engine lacks them. The fixture
 * holds one connection under test; stored and the database object show what has been committed or
 * change tables from outside. Tests that depend on PostgreSQL locks, statistics or emptied batches
 * use a derived fixture that runs on that engine alone.
 */
#include <future>
#include <limits>

#include "alarmstore/outside/database/Access.h"
#include "alarmstore/outside/database/Driver.h"
#include "support/PlatformTest.h"

namespace Kofafm::test {
namespace {

using namespace std::string_literals;
using Rows = std::vector<std::pair<long, std::string>>;

// Keys run from 1 to lastKey inclusive, and a lastKey below 1 gives no rows.
Rows notesUpTo(long lastKey, const std::string& text) {
    Rows rows;
    for (long key = 1; key <= lastKey; ++key) {
        rows.emplace_back(key, text);
    }
    return rows;
}

// Passes the rows through a callback that the driver calls to fill the two values of a given row.
// With replaces set, a row takes the place of an earlier one with the same key; otherwise an equal
// key is an error.
void insert(db::Connection& connection, const Rows& rows, bool replaces = false,
            const char* table = "notes") {
    connection.insert({table, {"Csn", "Note"}, replaces},
                      {rows.size(), 2, [&](std::size_t row, std::span<db::Value> values) {
                           values[0] = rows[row].first;
                           values[1] = rows[row].second;
                       }});
}

class Drivers : public testing::TestWithParam<db::Engine> {
protected:
    Drivers() {
        // In SQLite an "integer" primary key is the row id itself, which "bigint" would not be.
        // The check on Note gives the tests a row that the database refuses after the driver has
        // accepted it.
        const std::string key = GetParam() == db::Engine::SQLite ? "integer" : "bigint";
        m_database.execute("create table notes (Csn " + key +
                           " primary key, Note text not null check (Note <> 'bad'))");
        m_database.execute("create table batch (Csn bigint, Note text)");
    }

    /// What another connection sees.
    Rows stored() {
        Rows rows;
        const auto other = m_database.driver()->connect();
        for (const auto cursor = other->query("select Csn, Note from notes order by Csn"); cursor->next();) {
            rows.emplace_back(cursor->number(0), cursor->text(1));
        }
        return rows;
    }

    // Declared before the connection, so it is created first and destroyed last.
    TestDatabase m_database{GetParam()};
    const std::unique_ptr<db::Connection> m_connection = m_database.driver()->connect();
};

TEST_P(Drivers, KeepEveryValueAndReplaceBytesThatAreNoText) {
    // Holds text that could be mistaken for syntax: quotes, placeholders, and the null and end
    // marks of PostgreSQL's COPY format. Keys ascend because stored reads them back in that order.
    Rows written = {{std::numeric_limits<long>::min(), ""},
                    {1, "'\"; -- :v1 $1 %s"},
                    {2, "\t\r\n\\N\n\\.\n"},
                    {3, "\\N"},
                    {4, "告警 é"},
                    {5, std::string(1 << 20, 'x')},
                    {std::numeric_limits<long>::max(), "a\0b\xFF"s}};
    Rows expected = written;
    // The zero byte and the byte FF are not storable as text, so each becomes one U+FFFD, while
    // the "b" between them stays.
    expected.back().second = "a\uFFFDb\uFFFD";

    insert(*m_connection, written);
    EXPECT_EQ(stored(), expected);

    // SQLite has no TRUNCATE statement, so the driver has to provide for it there.
    m_connection->execute("truncate table notes");
    for (const auto& [key, text] : written) {
        // The values are given in the opposite order to the columns, so this passes if
        // placeholders are bound by their number and not by where they appear.
        const db::Value values[] = {text, key};
        EXPECT_EQ(m_connection->execute("insert into notes values (:v2, :v1)", values), 1);
    }
    EXPECT_EQ(stored(), expected);
}

TEST_P(Drivers, ReadNullAsNothingAndLeaveQuotedMarksAlone) {
    // A default string_view has a null data pointer but must be bound as empty text. As SQL null
    // it would make the comparison null, and no row would come back.
    const db::Value values[] = {std::string_view()};
    const auto row = m_connection->query("select null, ':v1' where :v1 = ''", values);
    ASSERT_TRUE(row->next());
    EXPECT_EQ(row->number(0), 0);
    EXPECT_EQ(row->text(0), "");
    EXPECT_EQ(row->text(1), ":v1");
    EXPECT_FALSE(row->next());
    // Asking again after the end must keep returning false.
    EXPECT_FALSE(row->next());
}

// Within one source the last row for a key wins, so 2 first becomes "older". The second insert
// then replaces it with "new", and of its two rows for key 3 keeps "last".
TEST_P(Drivers, ReplaceEarlierRowsOfTheTableAndOfTheSameSource) {
    insert(*m_connection, {{1, "kept"}, {2, "old"}, {2, "older"}}, true);
    db::transact(*m_connection, [&] {
        insert(*m_connection, {{3, "first"}, {2, "new"}, {3, "last"}}, true);
    });
    EXPECT_EQ(stored(), (Rows{{1, "kept"}, {2, "new"}, {3, "last"}}));
}

TEST_P(Drivers, InsertAllRowsOrNone) {
    // The failures come after a good row in each case: a key that exists, a note refused by the
    // check during a replacing insert, and a callback that throws on its second row. None may
    // leave a trace, so row 1 must remain "kept".
    const auto failThreeWays = [&] {
        EXPECT_THROW(insert(*m_connection, {{2, "new"}, {1, "again"}}), SAException);
        EXPECT_THROW(insert(*m_connection, {{1, "again"}, {1, "again"}, {2, "bad"}}, true), SAException);
        const auto fillOnce = [](std::size_t row, std::span<db::Value> values) {
            values[0] = 2;
            values[1] = row == 0 ? "new" : throw SAException("no more");
        };
        EXPECT_THROW(m_connection->insert({"notes", {"Csn", "Note"}}, {2, 2, fillOnce}), SAException);
    };
    insert(*m_connection, {{1, "kept"}});
    failThreeWays();
    // In PostgreSQL an error normally spoils the whole open transaction. Here the insert must undo
    // just its own rows, so that row 3, written before the failures, can still be committed.
    db::transact(*m_connection, [&] {
        insert(*m_connection, {{3, "before"}});
        failThreeWays();
    });
    EXPECT_EQ(stored(), (Rows{{1, "kept"}, {3, "before"}}));
}

TEST_P(Drivers, NeverReportACommitThatWasARollback) {
    m_connection->begin();
    insert(*m_connection, {{1, "lost"}});
    // Ends the transaction in the way each engine does it: SQLite rolls back at once, and
    // PostgreSQL marks the transaction as failed.
    EXPECT_THROW(m_connection->execute(GetParam() == db::Engine::SQLite
                                           ? "insert or rollback into notes values (2, 'bad')"
                                           : "insert into notes values (2, 'bad')"),
                 SAException);
    // SQLite is out of the transaction by now and would store this row on its own, so the driver
    // has to refuse it until the caller rolls back.
    EXPECT_THROW(m_connection->execute("insert into notes values (3, 'alone')"), SAException);
    // PostgreSQL answers COMMIT in a failed transaction with a rollback and no error; the driver
    // must turn that into an exception.
    EXPECT_THROW(m_connection->commit(), SAException);
    m_connection->rollback();

    m_database.execute("insert into notes values (4, 'next writer')");
    EXPECT_EQ(stored(), (Rows{{4, "next writer"}}));
}

TEST_P(Drivers, GoOnAfterACursorWasLeftHalfWay) {
    insert(*m_connection, notesUpTo(5000, "old"));
    const db::Value from[] = {0};
    // Each round reads one row of 5000 and drops the cursor. The second round runs the same text
    // and must start at key 1 again, not where the first stopped.
    for (int round = 0; round < 2; ++round) {
        const auto rows = m_connection->query("select Csn from notes where Csn > :v1 order by Csn", from);
        ASSERT_TRUE(rows->next());
        EXPECT_EQ(rows->number(0), 1);
    }
    EXPECT_THROW(m_connection->query("select * from nowhere")->next(), SAException);
    // Would meet a lock if an abandoned cursor or the failed query still held a read open. It
    // leaves keys 1 to 10 for the last delete to count.
    m_database.execute("delete from notes where Csn > 10");
    EXPECT_EQ(m_connection->execute("delete from notes"), 10);
}

TEST_P(Drivers, SeeTablesComeAndGoOnOtherConnections) {
    // The name is matched without regard to case, and a view counts as a table further down.
    EXPECT_TRUE(m_connection->tableExists("Batch"));
    m_database.execute("drop table batch");
    EXPECT_EQ(m_connection->execute("create table batch (Csn bigint)"), 0);
    m_database.execute("drop table batch");
    EXPECT_FALSE(m_connection->tableExists("batch"));
    m_database.execute("create view batch as select * from notes");
    EXPECT_TRUE(m_connection->tableExists("batch"));
}

class PostgreSQLDriver : public Drivers {
protected:
    // Three ways of matching notes with batch, in mixed case and uneven spacing, so the driver
    // cannot depend on one exact spelling.
    static constexpr const char* kBatchStatements[] = {
        "UPDATE notes SET Note = batch.Note  FROM batch  WHERE notes.Csn = batch.Csn",
        "delete from notes where exists ( select Csn from batch b where notes.Csn=b.Csn )",
        "delete from notes where Csn in ( select Csn from batch ) "};

    long number(const std::string& query) {
        const auto row = m_connection->query(query);
        EXPECT_TRUE(row->next());
        return row->number(0);
    }
};
INSTANTIATE_TEST_SUITE_P(, PostgreSQLDriver, testing::Values(db::Engine::PostgreSQL), engineName);

// Zero changed rows is a valid result while batch holds a row that matches nothing. Once another
// connection has emptied batch, the same statement must throw, so that a lost batch is not taken
// for success.
TEST_P(PostgreSQLDriver, FailsAStatementWhoseBatchIsGoneButNotOneThatMeetsNoRow) {
    for (const char* statement : kBatchStatements) {
        insert(*m_connection, {{1, "new"}}, false, "batch");
        EXPECT_EQ(m_connection->execute(statement), 0);
        m_database.execute("delete from batch");
        EXPECT_THROW(m_connection->execute(statement), SAException) << statement;
    }
}

TEST_P(PostgreSQLDriver, WaitsForNoBackupAndGivesTheSpaceBackAfterIt) {
    insert(*m_connection, notesUpTo(1000, "new"), false, "batch");
    // Turns an endless wait into a failure of the test.
    m_connection->execute("set statement_timeout = '5s'");
    const auto backup = m_database.driver()->connect();
    backup->begin();
    // A plain TRUNCATE needs a lock that conflicts with this one. The driver must still empty the
    // table without waiting, whereas a DROP gives up with a lock timeout.
    backup->execute("lock table notes, batch in access share mode");

    EXPECT_NO_THROW(m_connection->execute("truncate table batch"));
    EXPECT_EQ(number("select count(*) from batch"), 0);
    EXPECT_THAT([&] { m_connection->execute(" drop table  notes "); },
                testing::ThrowsMessage<SAException>(HasSubstr("lock timeout")));

    backup->commit();
    // With the lock gone, the truncate must also release the pages, which leaves a size of 0.
    m_connection->execute("truncate table batch");
    EXPECT_EQ(number("select pg_relation_size('batch')"), 0);
    m_connection->execute(" drop table  notes ");
}

TEST_P(PostgreSQLDriver, UsesTheKeyOfATableThatTheStatisticsShowAsDrained) {
    constexpr long kRows = 2000;
    constexpr long kBatch = 100;
    insert(*m_connection, notesUpTo(kRows, "old"));
    // Leaves one row and records statistics for it, then fills the table up again. The planner now
    // takes notes for tiny and would favour scanning it whole.
    m_database.execute("delete from notes where Csn < " + std::to_string(kRows));
    m_database.execute("vacuum analyze notes");
    insert(*m_connection, notesUpTo(kRows - 1, "old"));
    insert(*m_connection, notesUpTo(kBatch, "new"), false, "batch");
    const std::string rowsRead =
        "select sum(pg_stat_get_xact_tuples_returned(t)) from unnest('{notes,notes_pkey,batch}'::regclass[]) t";
    for (const char* statement : kBatchStatements) {
        // The counters cover the current transaction, so both readings are taken inside it. The
        // rollback restores the rows for the next statement.
        m_connection->begin();
        const long before = number(rowsRead);
        EXPECT_EQ(m_connection->execute(statement), kBatch);
        // A single scan of notes would return 2000 rows, which is above the limit of 1000;
        // reaching 100 rows through the key stays below it.
        EXPECT_LT(number(rowsRead) - before, kRows / 2) << statement;
        m_connection->rollback();
    }
}

TEST_P(Drivers, ChangeExactlyTheRowsOfABatchThroughTheKey) {
    insert(*m_connection, notesUpTo(20'000, "old"));
    insert(*m_connection, notesUpTo(1000, "new"), false, "batch");

    m_connection->begin();
    EXPECT_EQ(
        m_connection->execute("UPDATE notes SET Note = batch.Note  FROM batch  WHERE notes.Csn = batch.Csn"),
        1000);
    // Takes key 7 out of the batch between update and delete, so 999 rows are deleted and row 7
    // remains with its new text.
    EXPECT_EQ(m_connection->execute("delete from batch where Csn = 7"), 1);
    EXPECT_EQ(m_connection->execute(
                  "delete from notes where exists ( select Csn from batch b where notes.Csn=b.Csn )"),
              999);
    // Must be read before the commit, because the counters belong to the running transaction. Zero
    // means that notes was not scanned sequentially.
    if (GetParam() == db::Engine::PostgreSQL) {
        const auto scans = m_connection->query("select pg_stat_get_xact_numscans('notes'::regclass)");
        ASSERT_TRUE(scans->next());
        EXPECT_EQ(scans->number(0), 0);
    }
    m_connection->commit();

    EXPECT_THAT(m_database.numbers("select Csn from notes where Note = 'new' or Csn <= 1000"),
                ElementsAre(7));
    // SQLite has no GRANT, so the driver has to accept the statement there without effect.
    EXPECT_EQ(m_connection->execute("grant select on notes to public"), 0);
}

TEST_P(Drivers, LetNoNameOrSecondStatementBecomeSql) {
    // Names with punctuation, a leading digit, a zero byte or no characters are refused, as is one
    // of 64 characters, one more than PostgreSQL keeps.
    for (const std::string& name :
         {"x; drop table notes"s, "notes --"s, "\"notes\""s, "1x"s, ""s, "a\0b"s, std::string(64, 'n')}) {
        EXPECT_FALSE(db::isIdentifier(name)) << name;
        EXPECT_THROW(m_connection->tableExists(name), SAException);
        // No rows are offered and the callback is null, so the name has to be checked before
        // anything else is done.
        EXPECT_THROW(m_connection->insert({name, {"Csn"}}, {0, 1, nullptr}), SAException);
        EXPECT_THROW(m_connection->insert({"notes", {name}}, {0, 1, nullptr}), SAException);
    }
    EXPECT_THROW(m_connection->execute("delete from batch; drop table notes"), SAException);
    EXPECT_TRUE(m_database.tableExists("notes"));
}

TEST_P(Drivers, LetSeveralWritersWorkAtOnceWithoutAFailure) {
    constexpr long kWriters = 3;
    constexpr long kRounds = 40;
    std::vector<std::future<void>> writers;
    for (long writer = 0; writer < kWriters; ++writer) {
        // Each writer has its own connection and its own 40 keys, so the three never clash on a
        // key, and any failure comes from locking.
        writers.push_back(std::async(std::launch::async, [this, writer] {
            const auto connection = m_database.driver()->connect();
            for (long key = writer * kRounds; key < (writer + 1) * kRounds; ++key) {
                db::transact(*connection, [&] {
                    // Reading before writing is the hard case in SQLite: a transaction that starts
                    // as a reader can be refused when it turns into a writer while another one is
                    // writing.
                    connection->query("select count(*) from notes")->next();
                    insert(*connection, {{key, "new"}});
                });
                connection->execute("update notes set Note = 'done' where Csn = " + std::to_string(key));
            }
        }));
    }
    for (std::future<void>& writer : writers) {
        // get rethrows what the writer's thread threw, so a failure there is reported here.
        EXPECT_NO_THROW(writer.get());
    }
    EXPECT_EQ(m_database.number("select count(*) from notes where Note = 'done'"), kWriters * kRounds);
}

TEST_P(Drivers, WriteNoNoticeToStandardError) {
    testing::internal::CaptureStderr();
    // PostgreSQL sends a notice for a missing table, and its client library prints notices to
    // standard error by default.
    m_connection->execute("drop table if exists nowhere");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

ON_BOTH_ENGINES(Drivers);

}  // namespace
}  // namespace Kofafm::test
