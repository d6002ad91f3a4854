#include <csignal>
#include <future>

#include "alarmstore/outside/database/Access.h"
#include "alarmstore/outside/dbbase/WithConnection.h"
#include "support/Eventually.h"
#include "support/OwnServer.h"
#include "system/SystemTest.h"

namespace Kofafm::test {
namespace {

/// Processes of the server that stand still for as long as this lives.
class Frozen {
public:
    explicit Frozen(std::vector<long> processes) : m_processes(std::move(processes)) { signal(SIGSTOP); }
    ~Frozen() { signal(SIGCONT); }

private:
    void signal(int number) const {
        for (const long process : m_processes) {
            kill(static_cast<pid_t>(process), number);
        }
    }

    const std::vector<long> m_processes;
};

std::vector<long> numbers(db::Connection& connection, const std::string& query) {
    std::vector<long> found;
    for (const auto rows = connection.query(query); rows->next();) {
        found.push_back(rows->number(0));
    }
    return found;
}

class FrozenServer : public SystemTest {
protected:
    /// With the least patience that can be asked for.
    std::shared_ptr<db::Driver> driver(const std::string& more = "") const {
        return db::makeDriver(m_server.connectionString() + more + "&connect_timeout=2");
    }

    std::vector<long> look(const std::string& query) const {
        return numbers(*db::makeDriver(m_server.connectionString())->connect(), query);
    }

    std::vector<long> allProcesses() const {
        std::vector<long> processes = look("select split_part(pg_read_file('postmaster.pid'), E'\\n', 1)");
        std::ranges::copy(look("select pid from pg_stat_activity where pid <> pg_backend_pid()"),
                          std::back_inserter(processes));
        return processes;
    }

    /// Whether `call` fails while the processes stand still. One that hangs is freed in the end.
    static bool failsWithout(std::vector<long> processes, const std::function<bool()>& call) {
        std::future<bool> succeeds;
        const Frozen frozen(std::move(processes));
        succeeds = std::async(std::launch::async, call);
        return succeeds.wait_for(std::chrono::seconds(45)) == std::future_status::ready && !succeeds.get();
    }

private:
    OwnServer m_server;
};

TEST_P(FrozenServer, IsAnOutageLikeAnyOtherAndLetsTheServiceStop) {
    configure([](Settings& settings) { settings.listExpiryHours = 0; });
    example::AlarmService& service = startService(driver());
    const long finished = raiseAndStore(fault(1, 1));
    clearByHand({finished});
    acknowledge({finished});
    const long active = raise(fault(2, 2));

    ASSERT_TRUE(failsWithout(allProcesses(), [] { return store() == FM_SUCCESS; }));
    EXPECT_THAT(traces().containing("stopped answering"), Not(IsEmpty()));

    EXPECT_TRUE(service.drain());
    EXPECT_THAT(look("select Csn from tbl_cur_alm"), ElementsAre(active));
    EXPECT_THAT(look("select Csn from tbl_alm_log_1"), ElementsAre(finished));

    raise(fault(3, 3));
    EXPECT_TRUE(failsWithout(allProcesses(), [&] { return service.stop(); }));
}

TEST_P(FrozenServer, DoesNotCarryOutLaterWhatWasGivenUp) {
    const auto shared = driver();
    const auto stuck = shared->connect();
    const auto idle = shared->connect();
    stuck->execute("create table notes as select 0 as Note");
    const std::vector<long> process = numbers(*stuck, "select pg_backend_pid()");

    EXPECT_TRUE(failsWithout(process, [&] {
        EXPECT_THROW(stuck->execute("update notes set Note = 1"), SAException);
        shared->connect()->execute("update notes set Note = 2");
        return stuck->isConnected() || idle->isConnected();
    }));
    EXPECT_TRUE(eventually([&] {
        return look("select pid from pg_stat_activity where pid = " + std::to_string(process.at(0))).empty();
    }));
    EXPECT_THAT(look("select Note from notes"), ElementsAre(2));
}

TEST_P(FrozenServer, EndsAnInsertThatItNoLongerTakesIn) {
    const auto connection = driver()->connect();
    connection->execute("create table notes (Note text)");
    const std::vector<long> processes = allProcesses();
    const std::string note(10'000, 'x');
    std::optional<Frozen> frozen;
    const db::RowSource rows{1000, 1, [&](std::size_t row, std::span<db::Value> values) {
                                 if (row == 1) {
                                     frozen.emplace(processes);
                                 }
                                 values[0] = note;
                             }};
    EXPECT_THROW(connection->insert({"notes", {"Note"}}, rows), SAException);
    EXPECT_FALSE(connection->isConnected());
}

TEST_P(FrozenServer, CostsOnlyTheFirstAttemptToConnectATimeOut) {
    const auto unused = driver();
    const Frozen frozen(allProcesses());
    EXPECT_THROW(unused->connect(), SAException);
    for (int call = 0; call < 5; ++call) {  // for longer than one wait for a sign of life
        EXPECT_THAT([&] { unused->connect(); },
                    testing::ThrowsMessage<SAException>(HasSubstr("still does not answer")));
    }
}

TEST_P(FrozenServer, IsNotTakenForAliveBecauseItsStandbyAnswers) {
    const OwnServer standby;
    const std::string uri = standby.connectionString();
    db::makeDriver(uri)->connect()->execute("alter database postgres set default_transaction_read_only = on");
    const auto connection =
        driver("," + uri.substr(uri.find('=') + 1) + "&target_session_attrs=read-write")->connect();

    EXPECT_TRUE(failsWithout(allProcesses(), [&] {
        EXPECT_THROW(connection->execute("select 1"), SAException);
        return connection->isConnected();
    }));
}

TEST_P(FrozenServer, IsNotTakenForOneThatWorksOnALongStatement) {
    EXPECT_THAT(numbers(*driver()->connect(), "select 1 from pg_sleep(5)"), ElementsAre(1));
}

INSTANTIATE_TEST_SUITE_P(, FrozenServer, testing::Values(db::Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace Kofafm::test
