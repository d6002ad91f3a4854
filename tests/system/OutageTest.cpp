#include <thread>

#include "support/Eventually.h"
#include "support/Seed.h"
#include "support/TempFolder.h"
#include "system/Ledger.h"
#include "system/SystemTest.h"

namespace Kofafm::test {
namespace {

/// A server that the test may stop without disturbing the others.
class OwnServer {
public:
    OwnServer() { start(); }
    ~OwnServer() { stop(); }

    void start() const { run("start", " fsync=off"); }
    /// In immediate mode: connections are cut, and the next start recovers from the log.
    void stop() const { run("stop", ""); }
    std::string connectionString() const {
        return "postgresql://alarmstore@/postgres?host=" + m_folder.path().string();
    }

private:
    void run(const std::string& action, const char* settings) const {
        const std::string command = "'" POSTGRESQL_SCRIPT "' " + action + " '" + m_folder.path().string() +
                                    "'" + settings + " >/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }

    TempFolder m_folder;
};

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
    std::optional<OwnServer> m_server;
};

TEST_P(Outage, ShorterThanTheRetriesHoldsNothingUpAndLosesNothing) {
    constexpr int kRetries = 3;
    std::mt19937 random(testSeed());
    configure([](Settings& settings) { settings.listExpiryHours = 0; });
    example::AlarmService& service = start();

    std::vector<Fact> facts;
    std::atomic<long> steps = 0;
    std::jthread intake([&, seed = random()](const std::stop_token& stop) {
        for (Load load(service, "NE=1", 1, seed); !stop.stop_requested(); ++steps) {
            std::ranges::copy(load.step(), std::back_inserter(facts));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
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

}  // namespace
}  // namespace Kofafm::test
