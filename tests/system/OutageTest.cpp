/*
 * Takes the database away while alarms come in and stores run, and checks that nothing is lost. In
 * Outage one thread feeds alarms, a second stores until the database fails, and the main thread
 * ends the outage after some failed retries. Crash restarts the server in the middle of a single
 * store.
 */
#include <thread>

#include "support/Eventually.h"
#include "support/OwnServer.h"
#include "support/Seed.h"
#include "system/Ledger.h"
#include "system/SystemTest.h"

namespace Kofafm::test {
namespace {

/// SQLite has no server to stop, so there every call fails instead.
class Outage : public SystemTest {
protected:
    example::AlarmService& start() {
        return GetParam() == db::Engine::PostgreSQL ? startService(m_server.emplace().connectionString())
                                                    : startService(database().driver());
    }
    void takeDatabaseAway() { m_server ? m_server->stop() : database().failAlways(anyCall()); }
    void bringDatabaseBack() { m_server ? m_server->start() : database().heal(); }

private:
    // Filled by start() for PostgreSQL; while it is empty, the two functions above work on the
    // SQLite database instead.
    std::optional<OwnServer> m_server;
};

TEST_P(Outage, ShorterThanTheRetriesHoldsNothingUpAndLosesNothing) {
    constexpr int kRetries = 3;
    std::mt19937 random(testSeed());
    configure([](Settings& settings) { settings.listExpiryHours = 0; });
    example::AlarmService& service = start();

    std::vector<Fact> facts;
    std::atomic<long> steps = 0;
    // The seed is drawn in the main thread, which goes on using random itself. facts belongs to
    // the new thread until the join below, while steps is read by both and so is atomic.
    std::jthread intake([&, seed = random()](const std::stop_token& stop) {
        for (Load load(service, "NE=1", 1, seed); !stop.stop_requested(); ++steps) {
            std::ranges::copy(load.step(), std::back_inserter(facts));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    // The goal is set anew at each call. Of the three steps awaited, the first may have begun
    // earlier, but the other two begin after the call.
    const auto intakeGoesOn = [&] { return eventually([&, goal = steps + 3] { return steps >= goal; }); };

    for (long outage = 0, outages = testLength(2, 30); outage < outages; ++outage) {
        // The outage begins at some point of a store, or between two.
        std::jthread storing([] {
            while (store() == FM_SUCCESS) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        EXPECT_TRUE(intakeGoesOn());
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20'000));
        takeDatabaseAway();
        storing.join();

        // The storing thread has ended on the first failure, so these two make three failed stores
        // in each outage.
        for (int retry = 1; retry < kRetries; ++retry) {
            EXPECT_TRUE(intakeGoesOn());
            EXPECT_EQ(store(), FM_FAIL);
        }
        bringDatabaseBack();
        ASSERT_EQ(store(), FM_SUCCESS);
    }
    intake.request_stop();
    intake.join();

    ASSERT_TRUE(service.drain());
    Ledger ledger;
    ledger.add(facts, facts.size());
    ledger.expectKept();
    expectTableEqualsMemory();
    EXPECT_THAT(traces().of(TraceModule::DiscardLog), IsEmpty());
    std::cout << ledger.promisedAlarms() << " alarms\n";
}

ON_BOTH_ENGINES(Outage);

using Crash = SystemTest;

TEST_P(Crash, ThatIsOverBeforeTheClientNoticesLosesNoUpdate) {
    const OwnServer server;
    // Copied, because setenv may change what getenv points to. The variable is switched just while
    // the TestDatabase is constructed.
    const std::string usualServer = std::getenv("ALARMSTORE_POSTGRESQL");
    setenv("ALARMSTORE_POSTGRESQL", server.connectionString().c_str(), 1);
    TestDatabase own(db::Engine::PostgreSQL);
    setenv("ALARMSTORE_POSTGRESQL", usualServer.c_str(), 1);
    example::AlarmService& service = startService(own.driver());
    const long logId = raiseAndStore(fault(1));
    clearByHand({logId});

    // The server is back before the statement goes out, but the client's connection was to the
    // stopped one. So this store fails, and drain has to bring the clear into the table.
    own.before(callWith("SET IsCleared"), [&] {
        server.stop();
        server.start();
    });
    EXPECT_EQ(store(), FM_FAIL);
    EXPECT_TRUE(service.drain());
    EXPECT_THAT(own.numbers("select Csn from tbl_cur_alm where IsCleared = 1"), ElementsAre(logId));
    endService();
}

INSTANTIATE_TEST_SUITE_P(, Crash, testing::Values(db::Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace Kofafm::test
