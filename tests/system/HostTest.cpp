#include <csignal>
#include <fstream>
#include <thread>

#include "support/Eventually.h"
#include "support/PlatformTest.h"
#include "system/HostProcess.h"

namespace Kofafm::test {
namespace {

using testing::AllOf;
using testing::ContainsRegex;
using testing::EndsWith;
using testing::StartsWith;

/// A feed's line about the port that has the number of the serial.
std::string line(const std::string& kind, long serial, const std::string& severity = "2") {
    const std::string number = std::to_string(serial);
    return kind + "\t1767600000\tNE=1\tNE=1,Port=" + number + "\t1001\t" + number + "\t" + severity +
           "\track\n";
}

/// The database belongs to the host's process; the test only looks in.
class Host : public PlatformTest {
protected:
    void SetUp() override {}

    HostProcess start() { return HostProcess({"--db", database().connectionString(), "-"}); }

    static int playToEnd(HostProcess& host, const std::string& feed) {
        host.send(feed);
        host.closeInput();
        return host.wait();
    }

    static bool says(const HostProcess& host, const std::string& text) {
        return eventually([&] { return host.output().find(text) != std::string::npos; });
    }
};
ON_BOTH_ENGINES(Host);

TEST_P(Host, PlaysTheSampleFeed) {
    HostProcess host({"--db", database().connectionString()});
    ASSERT_EQ(host.wait(), 0) << host.errors();

    EXPECT_EQ(host.errors(), "");
    for (const char* expected :
         {"Current alarms: 4\n", " 1 +1 .* major +active .*Port=3.*\n +2 +1 .* major +active .*Port=3",
          "critical +active .*84 C", "minor +cleared .*BGP", "History: 1\n.* finished .*Power=1",
          "Events: 1\n.*fans set"}) {
        EXPECT_THAT(host.output(), ContainsRegex(expected));
    }
    EXPECT_THAT(currentRows(), SizeIs(4));
    EXPECT_THAT(historyRows(), SizeIs(1));
    EXPECT_THAT(rowsOfFamily("tbl_event_log"), SizeIs(1));
}

TEST_P(Host, WhatItCallsStoredSurvivesAKillAndTheNextRunContinuesFromIt) {
    HostProcess killed = start();
    killed.send("# two faults\n" + line("fault", 1) + "\n" + line("fault", 2) + "store\n");
    ASSERT_TRUE(says(killed, "stored 5\n"));
    killed.signal(SIGKILL);
    killed.wait();
    const std::vector<long> stored = currentRows();
    ASSERT_THAT(stored, SizeIs(2));

    HostProcess next = start();
    ASSERT_EQ(playToEnd(next, line("clear", 1) + line("ack", 1) + line("change", 2, "1")), 0)
        << next.errors();
    EXPECT_THAT(historyRows(), ElementsAre(stored[0]));
    EXPECT_THAT(currentRows(), ElementsAre(stored[1]));
    EXPECT_EQ(column("AlmLevel", stored[1]), Severity::Critical);
}

TEST_P(Host, ReportsBadLinesByNumberAndStoresTheOthers) {
    const std::vector<std::string> badLines{"fault\t1\tNE=1\n",
                                            "\t" + line("fault", 1),
                                            line("alarm", 1),
                                            line("fault", -1),
                                            line("fault", 1, "2x"),
                                            line("fault", 1, "0"),
                                            line("fault", 1, "258"),
                                            line("fault", 1, "99999999999999999999"),
                                            "fault\t1\t\tNE=1\t1\t1\t1\t\n",
                                            "fault\t1\tNE=1\tNE=\xFF\t1\t1\t1\t\n"};
    std::string feed;
    for (const std::string& bad : badLines) {
        feed += bad;
    }
    feed += "fault\t1\tNE=1\tNE=1\t1\t1\t1\twindows\r\nstore\r\nfault\t1\tNE=1\tNE=1\t1\t2\t1\tno line end";

    HostProcess host = start();
    EXPECT_EQ(playToEnd(host, feed), 1);

    for (std::size_t number = 1; number <= badLines.size(); ++number) {
        EXPECT_THAT(host.errors(), HasSubstr("line " + std::to_string(number) + ": "));
    }
    EXPECT_THAT(host.output(), StartsWith("stored 12\n"));
    EXPECT_THAT(database().texts("select ExtendInfo from tbl_cur_alm order by Csn"),
                ElementsAre("windows", "no line end"));
}

TEST_P(Host, StoresWhileTheFeedPausesInMidLineAndDrainsOnASignal) {
    std::size_t faults = 0;
    for (const int signal : {SIGTERM, SIGINT}) {
        HostProcess host = start();
        host.send("store\n");
        ASSERT_TRUE(says(host, "stored 1\n"));

        const std::string split = line("fault", signal);
        host.send(line("fault", signal + 100) + split.substr(0, 9));
        ASSERT_TRUE(eventually([&] { return currentRows().size() == faults + 1; }));

        host.send(split.substr(9) + "fault\tunfinished");
        host.signal(signal);
        EXPECT_EQ(host.wait(), 0) << host.errors();
        EXPECT_THAT(currentRows(), SizeIs(faults += 2));
    }
}

TEST_P(Host, StoppedInTheMidstOfAFileSaysHowFarItCameAndFails) {
    const TempFolder folder;
    const std::string path = folder.path() / "feed.tsv";
    std::ofstream feed(path);
    feed << "store\n";
    for (long serial = 1; serial <= 300'000; ++serial) {
        feed << line("fault", serial);
    }
    feed.close();

    HostProcess host({"--db", database().connectionString(), path});
    ASSERT_TRUE(says(host, "stored 1\n"));
    host.signal(SIGTERM);
    EXPECT_EQ(host.wait(), 1);
    const std::size_t lines = 1 + currentRows().size() + historyRows().size();
    EXPECT_THAT(host.errors(), HasSubstr("stopped by a signal after line " + std::to_string(lines) + "\n"));
}

TEST_P(Host, StoppedWhileTheWriterOfItsPipeHasMoreFailsToo) {
    HostProcess host = start();
    host.send("store\n");
    ASSERT_TRUE(says(host, "stored 1\n"));

    // The host finds a line and the signal together, and the pipe is not refilled at once.
    host.signal(SIGSTOP);
    host.send(line("fault", 1));
    host.signal(SIGTERM);
    host.signal(SIGCONT);
    const std::jthread writer([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            host.send("# more\n");
        }
    });
    EXPECT_EQ(host.wait(), 1);
}

TEST_P(Host, ShowsOnlyTheNewestOfManyAlarms) {
    std::string feed;
    for (long serial = 1; serial <= 3000; ++serial) {
        feed += line("fault", serial);
    }
    HostProcess host = start();
    ASSERT_EQ(playToEnd(host, feed), 0) << host.errors();

    EXPECT_THAT(host.output(), HasSubstr("Current alarms: 3000 (the newest 20 are shown)"));
    EXPECT_THAT(host.output(), HasSubstr("Port=2981 "));
    EXPECT_THAT(host.output(), Not(HasSubstr("Port=2980 ")));
    EXPECT_THAT(currentRows(), SizeIs(3000));
}

TEST(HostFeed, PassesOverAByteOrderMarkAtItsStart) {
    HostProcess host({"-"});
    host.send("\xEF\xBB\xBF" + line("fault", 1) + "store\n");
    host.closeInput();
    EXPECT_EQ(host.wait(), 0) << host.errors();
    EXPECT_THAT(host.output(), AllOf(StartsWith("stored 2\n"), HasSubstr("Current alarms: 1\n")));
}

TEST(HostFeed, ThatIsMostlyBadShowsAFewOfItsBadLinesAndCountsTheRest) {
    std::string feed;
    for (int bad = 1; bad <= 25; ++bad) {
        feed += "\x7f"
                "ELF\x02\x01\x01\n";
    }
    HostProcess host({"-"});
    host.send(feed + line("fault", 1));
    host.closeInput();
    EXPECT_EQ(host.wait(), EXIT_FAILURE);
    EXPECT_THAT(host.errors(), AllOf(StartsWith("line 1: "), HasSubstr("\nline 10: "),
                                     EndsWith("\n15 more lines were refused\n")));
    EXPECT_EQ(std::ranges::count(host.errors(), '\n'), 11) << host.errors();
    EXPECT_THAT(host.output(), HasSubstr("Current alarms: 1\n"));
}

TEST(HostStart, WithoutArgumentsItSaysWhereItsFreshDatabaseIs) {
    HostProcess host({});
    ASSERT_EQ(host.wait(), 0) << host.errors();

    const std::string output = host.output();
    const std::size_t path = output.find('/', output.find("Database: "));
    EXPECT_TRUE(std::filesystem::exists(output.substr(path, output.find('\n', path) - path)));
}

TEST(HostStart, FailsWithOneLineOfReasonButWithoutThePasswordOrASummary) {
    const std::string unreachable = "postgresql://alice:secret@127.0.0.1:1/alarms";
    const std::string name = HOST_PROGRAM;
    const std::string hidden =
        name + ": cannot open the feed: No such file or directory; its name is not shown, for it "
               "may be a connection string, which goes after --db\n";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--db", unreachable}, name + ": cannot start: "},
        {{"--db", "sqlite:"}, name + ": cannot start: "},
        {{"--db", "sqlite:/nowhere/alarms.db"},
         name + ": cannot start: SQLite: cannot open /nowhere/alarms.db: there is no folder /nowhere"},
        {{"/nowhere.tsv"}, name + ": cannot open the feed /nowhere.tsv: No such file or directory\n"},
        {{unreachable}, hidden},
        {{"host=db password=secret"}, hidden},
        {{"Password=secret"}, hidden},
        {{"host=/tmp/x password = secret"}, hidden},
        {{"u:secret@localhost/db"}, hidden},
        {{"POSTGRESQL://alice:secret@db/alarms"}, hidden},
        {{"alarms@oslo.tsv"}, hidden},
        {{"--db", "sqlite:postgresql://alice:secret@/alarms"},
         name + ": cannot start: SQLite: cannot open a path that holds ://"},
        {{"/nowhere/a:b.tsv"}, name + ": cannot open the feed /nowhere/a:b.tsv: No such file or directory\n"},
        {{"/"}, name + ": cannot open the feed /: Is a directory\n"}};
    for (const auto& [arguments, reason] : cases) {
        SCOPED_TRACE(arguments.back());
        HostProcess host(arguments);
        EXPECT_EQ(host.wait(), EXIT_FAILURE);
        EXPECT_THAT(host.errors(), StartsWith(reason));
        EXPECT_EQ(std::ranges::count(host.errors(), '\n'), 1) << host.errors();
        EXPECT_EQ(host.output(), "");
        EXPECT_THAT(host.errors(), Not(HasSubstr("secret")));
    }
}

TEST(HostStart, RefusesAFolderAsItsDatabaseInOneLineAndWritesNothingBesideIt) {
    const TempFolder folder;
    const std::filesystem::path database = folder.path() / "alarms";
    std::filesystem::create_directory(database);
    HostProcess host({"--db", "sqlite:" + database.string()});
    EXPECT_EQ(host.wait(), EXIT_FAILURE);
    EXPECT_THAT(host.errors(), AllOf(StartsWith(std::string(HOST_PROGRAM) + ": cannot start: "),
                                     HasSubstr(database.string() + " is a folder")));
    EXPECT_EQ(std::ranges::count(host.errors(), '\n'), 1) << host.errors();
    EXPECT_FALSE(std::filesystem::exists(database.string() + ".log"));
}

TEST(HostStart, NamesItselfInItsUsageAsItWasCalled) {
    HostProcess host({"--db=postgresql://alice:secret@127.0.0.1:1/alarms"});
    EXPECT_EQ(host.wait(), 2);
    EXPECT_THAT(host.errors(),
                StartsWith(std::string("Usage: ") + HOST_PROGRAM + " [--db CONNECTION] [FEED]\n"));
    EXPECT_EQ(host.output(), "");
    EXPECT_THAT(host.errors(), Not(HasSubstr("secret")));
}

}  // namespace
}  // namespace Kofafm::test
