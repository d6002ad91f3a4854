#include <unistd.h>

#include <csignal>
#include <sstream>

#include "support/Eventually.h"
#include "support/Seed.h"
#include "system/HostProcess.h"
#include "system/Ledger.h"
#include "system/SystemTest.h"

namespace Kofafm::test {
namespace {

using std::chrono::microseconds;
using std::chrono::steady_clock;

constexpr long kKillsPerDatabase = 10;
constexpr long kSerialsPerLife = 1'000'000;
constexpr microseconds kLongestLife(80'000);

class Kill : public SystemTest {
protected:
    /// Runs a host and kills it: some time after its first store or, for one in four, while it starts.
    void liveAndDie(TestDatabase& database, long life, Ledger& ledger) {
        const std::string name = "doomed_" + std::to_string(getpid());
        const bool isServer = GetParam() == db::Engine::PostgreSQL;
        const std::string connection =
            database.connectionString() + (isServer ? "&application_name=" + name : "");

        const auto birth = steady_clock::now();
        HostProcess host({connection, std::to_string(1 + life * kSerialsPerLife), std::to_string(m_random())},
                         DOOMED_HOST);
        if (life > 0 && m_random() % 4 == 0) {
            sleepUpTo(m_startUpTime);
        } else {
            ASSERT_TRUE(eventually([&] { return !host.output().empty(); })) << host.errors();
            m_startUpTime = std::chrono::duration_cast<microseconds>(steady_clock::now() - birth);
            ASSERT_TRUE(eventually([&] { return host.output().find('s') != std::string::npos; }))
                << host.errors();
            sleepUpTo(kLongestLife);
        }
        host.signal(SIGKILL);
        ASSERT_EQ(host.wait(), -1) << host.errors();
        ASSERT_THAT(host.errors(), Not(HasSubstr("Sanitizer")));
        note(host.output(), ledger);

        // The server finishes a statement that it has, whether or not its client lives.
        ASSERT_TRUE(!isServer || eventually([&] {
            return database.number("select count(*) from pg_stat_activity where application_name = '" + name +
                                   "'") == 0;
        }));
    }

    void expectKept(TestDatabase& database, const Ledger& ledger) {
        ASSERT_TRUE(startService(database.connectionString()).drain());
        ledger.expectKept();
        expectConsistentLists();
        expectTableEqualsMemory();
        endService();
    }

    std::mt19937 m_random{testSeed()};

private:
    void sleepUpTo(microseconds longest) {
        std::this_thread::sleep_for(microseconds(m_random() % longest.count()));
    }

    static void note(const std::string& output, Ledger& ledger) {
        std::vector<Fact> facts;
        long covered = 0;
        std::istringstream lines(output.substr(0, output.rfind('\n') + 1));
        char kind = 0;
        for (long number = 0; lines >> kind >> number;) {
            if (kind == 's') {
                covered = number;
            } else {
                facts.push_back({static_cast<Fact::Kind>(kind), number});
            }
        }
        ledger.add(facts, covered);
    }

    microseconds m_startUpTime{1};
};

TEST_P(Kill, LosesNothingThatAStoreCovered) {
    clock().advance(std::time(nullptr) - kNow);
    configure([](Settings& settings) {
        settings = {.maxCurrentAlarms = 5000, .recordsPerLogTable = 20, .listExpiryHours = 0};
    });
    const long kills = testLength(kKillsPerDatabase, 500);
    std::size_t promised = 0;
    for (long done = 0; done < kills; done += kKillsPerDatabase) {
        TestDatabase database(GetParam());
        Ledger ledger;
        for (long life = 0; life < kKillsPerDatabase; ++life) {
            ASSERT_NO_FATAL_FAILURE(liveAndDie(database, life, ledger));
            // A check repairs what the kill left; mostly that is for the next host to do, under the same
            // threat.
            if (life + 1 == kKillsPerDatabase || m_random() % 3 == 0) {
                expectKept(database, ledger);
                ASSERT_FALSE(HasFailure());
            }
        }
        promised += ledger.promisedAlarms();
    }
    EXPECT_GT(promised, 0);
    std::cout << kills << " kills, " << promised << " alarms covered by a store\n";
}

ON_BOTH_ENGINES(Kill);

}  // namespace
}  // namespace Kofafm::test
