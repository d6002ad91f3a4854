/*
 * Writes the current alarms to the log file and compares the text with one list of 103 alarms,
 * then checks the trace left when the file cannot be opened.
 */
#include "support/LibraryTest.h"
#include "support/TempFolder.h"

namespace Kofafm::test {
namespace {

using MemoryDump = LibraryTest;
ON_ONE_ENGINE(MemoryDump);

TEST_P(MemoryDump, ShowsEachListWithItsRepeatsAndThenEachAlarm) {
    const PlatformRoot root;
    std::vector<long> statuses(103, AlarmStatus::Active);
    // The last alarm represents the list, which leaves 101 live repeats and one cleared repeat.
    // That is just enough to see the line break after 100 ids and the separate group for cleared
    // ones.
    statuses[101] = AlarmStatus::Cleared;
    const std::vector<long> list = raiseList(1, statuses);
    const auto named = [](long id) { return std::to_string(id); };
    std::string section = "\nlistID[" + named(listOf(list[0])) + "],LogID[" + named(list[102]) +
                          "],count[103],optTimes[102]:\nmergedActAlm:";
    for (std::size_t i = 0; i < 100; ++i) {
        section += named(list[i]) + ",";
    }
    section += "\n" + named(list[100]) + ",\nmergedInactAlm:" + named(list[101]) + ",\n";

    current().outputMemInfo();
    // The second call must replace the first output: the count of '#' below allows two for each of
    // the 103 alarms, not four.
    current().outputMemInfo();

    const std::string dump = contentOf(root.logFolder() / "cur_alarm_data.log");
    EXPECT_THAT(dump, testing::StartsWith("...begin output current alarm data..."));
    EXPECT_THAT(dump, HasSubstr(section));
    EXPECT_THAT(dump,
                HasSubstr("##\ntotal listID record:1\ntotal logID  record:103\ntotal curalm record:103\n"
                          "\n...output current alarm data end..."));
    EXPECT_EQ(std::ranges::count(dump, '#'), 2 * 103);
}

TEST_P(MemoryDump, SaysWhenItsFileCannotBeOpened) {
    const PlatformRoot root;
    // Without its folder the file cannot be created. This remove deletes a directory only if it is
    // empty.
    std::filesystem::remove(root.logFolder());

    current().outputMemInfo();

    EXPECT_THAT(traces().containing(" open  cur_alarm_data.log fail !"), SizeIs(1));
}

}  // namespace
}  // namespace Kofafm::test
