/*
 * Exports the alarm history to a real text file and compares what lands in it. The fixture pins
 * the server's time zone, installs a fake Service for names, logins and explanations, and sends
 * its exports through exportTo(), which leaves the reported length in size. valuesOf() then picks
 * single keys out of the file. Exports append, so a test that exports twice finds both results in
 * one file. Some tests step in half-way, through Service::onFormat or a hook in the database.
 */
#include <sys/resource.h>

#include <csignal>
#include <optional>

#include "alarmstore/outside/faultbase/ProductLib.h"
#include "alarmstore/outside/faultbase/ServiceFronts.h"
#include "alarmstore/outside/faultbase/TimeUtil.h"
#include "logtables/Logs.h"
#include "support/TempFolder.h"

namespace Kofafm::test {
namespace {

// Gives fixed answers that the expected texts repeat: user 42 is alice, other ids are bob, and
// just alice counts as logged in. elementName() calls onFormat first, which lets a test act while
// a block is being put together.
struct Service : Receiver {
    bool isLoggedIn(const ClientOPInfo_t& client) override { return client.userName == "alice"; }
    std::string userName(long userId) override { return userId == 42 ? "alice" : "bob"; }
    std::string elementName(const std::string&) override {
        onFormat();
        return "Router one";
    }
    std::string externalFdn(const std::string& fdn) override { return "Net=7," + fdn; }
    std::optional<TimeZone> elementTimeZone(const std::string&) override { return TimeZone{-5 * kHour, 0}; }
    Explanation explain(const AlarmInfo_t& info, long reasonId) override {
        return {"cause " + std::to_string(info.groupId) + "/" + std::to_string(info.alarmId),
                "advice " + std::to_string(reasonId)};
    }

    std::function<void()> onFormat = [] {};
};

/// Puts the server two hours east of UTC.
class ServerZone {
public:
    ServerZone() {
        // The old value is copied because setenv() may invalidate what getenv() returned. In a
        // POSIX zone string the sign counts westwards, so EET-2 means UTC+2.
        if (const char* zone = std::getenv("TZ")) {
            m_before = zone;
        }
        setenv("TZ", "EET-2", 1);
        tzset();
    }
    ~ServerZone() {
        m_before ? setenv("TZ", m_before->c_str(), 1) : unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> m_before;
};

// ServerZone is the first base, so the zone is set before the logs' fixture is built and put back
// after that is gone.
class Export : private ServerZone, public LogsTest {
protected:
    Export() { Receiver::install(service); }

    // Sorts by log id downwards, so log ids 1 and 2 come out as 2, 1.
    long exportTo(const std::string& name, long timeMode = TimeType::Server,
                  const std::string& user = "alice") {
        return history().queryHisAlmToFile({user, "1"}, {{SortField::LogId, SortOrder::Descending}}, 0,
                                           timeMode, name, size, {}, 0);
    }
    /// The values of all lines with this key.
    std::vector<std::string> valuesOf(const std::string& key) const {
        std::vector<std::string> values;
        std::istringstream lines(contentOf(file));
        for (std::string line; std::getline(lines, line);) {
            // Matching at the start of the line keeps FDN= from picking up the NEFDN= lines.
            if (line.starts_with(key)) {
                values.push_back(line.substr(key.size()));
            }
        }
        return values;
    }

    const std::shared_ptr<Service> service = std::make_shared<Service>();
    const TempFolder folder;
    const std::string file = folder.path() / "history.txt";
    long size = -1;
};
ON_BOTH_ENGINES(Export);

TEST_P(Export, AppendsBlocksInServerTimeAndInElementTime) {
    AlmRecord_t alarm = onLink(finished(numbered(7)), "Link=3");
    alarm.DevCsn = 70;
    alarm.Type = 4;
    alarm.Operator = 42;
    alarm.ClearOperator = 43;
    alarm.para10 = 3;
    alarm.LinkType = 6;
    alarm.ReasonID = 8;
    alarm.setGroupId(9);
    // The first offset is the element's, the second the server's: the alarm occurs in daylight
    // saving by server time alone and is cleared in it by element time alone.
    alarm.setOccurDst(QZFMTimeUtil::TolmDstOffset(0, kHour));
    alarm.setAckUtcTime(kNow + 61);
    alarm.setAckDst(kHour);
    alarm.setClearUtcTime(kNow + 12 * kHour);
    alarm.setClearNeTime(kNow + 8 * kHour);
    alarm.setClearDst(QZFMTimeUtil::TolmDstOffset(kHour, 0));
    write({alarm});

    const std::string head = R"(+++
Csn=7
Category=1
FDN=Net=7,NE=1,Port=7
NEType=77
NEName=Router one
NEFDN=NE=1
DevCsn=70
Id=1001
Type=4
Severity=2
Restore=1
Confirm=1
)";
    // kNow is 12:00 UTC, so two hours of zone and one of daylight saving make 150000. The clearing
    // twelve hours later falls on midnight UTC, which is 02:00 here and is written as 20000,
    // without a leading zero.
    const std::string serverTimes = R"(OccurDate=20260104
OccurTime=150000
TimeZone=UTC+02:00 DST
AckDate=20260104
AckTime=150101
TimeZone=UTC+02:00 DST
ClearDate=20260105
ClearTime=20000
TimeZone=UTC+02:00
)";
    // Element times are printed as the alarm carries them, kNow + 8 hours as 200000; the zone of
    // -5 hours is a label and is not added again.
    const std::string elementTimes = R"(OccurDate=20260104
OccurTime=130000
TimeZone=UTC-05:00
ClearDate=20260104
ClearTime=200000
TimeZone=UTC-05:00 DST
)";
    const std::string tail = R"(Operator=alice
ClearOperator=bob
OriginalLevel=3
ExtendInfo=port 7
LinkFDN=Link=3
LinkType=6
ReasonId=8
Probablecause=cause 9/1001
Proposedrepairactions=advice 8
---


)";
    EXPECT_EQ(exportTo(file, TimeType::Server), FM_SUCCESS);
    EXPECT_EQ(exportTo(file, TimeType::Element), FM_SUCCESS);
    EXPECT_EQ(contentOf(file), head + serverTimes + tail + head + elementTimes + tail);
    EXPECT_EQ(size, std::ssize(contentOf(file)));
}

TEST_P(Export, WritesAllOfTheHistoryInOrderAndNoLiveAlarm) {
    std::vector<AlmRecord_t> alarms;
    std::vector<std::string> expected{"1002"};
    for (long logId = 1001; logId > 0; --logId) {
        // Odd log ids lie a week back and even ones in this week, so the export has to interleave
        // two weeks to count down without a gap.
        alarms.push_back(weeksOld(logId, logId % 2));
        expected.push_back(std::to_string(logId));
    }
    write(alarms);
    insert(Table::CurrentAlarms, {finished(numbered(1002)), numbered(1003)});

    EXPECT_EQ(exportTo(file), FM_SUCCESS);
    EXPECT_EQ(valuesOf("Csn="), expected);
}

TEST_P(Export, LetsNoTextForgeALineAndConvertsOnRequest) {
    // The line feed becomes one space, the pair two, the lone carriage return one, and the two
    // bytes of the umlaut a single question mark.
    write({at(numbered(1), "K\xC3\xB6ln\n---\r\n+++\rCsn=666")});
    configure([](Settings& settings) { settings.convertNorthCharSet = true; });

    EXPECT_EQ(exportTo(file), FM_SUCCESS);
    EXPECT_THAT(valuesOf("ExtendInfo="), ElementsAre("K?ln ---  +++ Csn=666"));
}

TEST_P(Export, ShowsWhatAProductsTransferChangesButItsElement) {
    struct Transfer : ProductAlarmTransfer {
        int transferAlarm(AlmRecord_t& alarm, int) override {
            alarm.FDNId += ",North";
            alarm.NEFDNId = "changed";
            alarm.AlmLevel = Severity::Warning;
            // The -1 does not stop the export: the changed name and severity are still written.
            return -1;
        }
    };
    write({numbered(1)});
    ProductLibManager<ProductAlarmTransfer> product(std::make_unique<Transfer>());
    g_almTransferLibManager = &product;
    EXPECT_EQ(exportTo(file), FM_SUCCESS);
    // The global points to a local object, so it is reset before that object goes.
    g_almTransferLibManager = nullptr;

    EXPECT_THAT(valuesOf("FDN="), ElementsAre("Net=7,NE=1,Port=1,North"));
    EXPECT_THAT(valuesOf("NEFDN="), ElementsAre("NE=1"));
    EXPECT_THAT(valuesOf("Severity="), ElementsAre("4"));
    EXPECT_THAT(traces().of(TraceModule::Transfer), SizeIs(1));
}

TEST_P(Export, MakesNoFileWithoutAlarmsALoginOrAWholeAnswerFromTheDatabase) {
    EXPECT_EQ(exportTo(file), FM_SUCCESS);
    write({numbered(1), weeksOld(2, 1)});
    EXPECT_EQ(exportTo(file, TimeType::Server, "mallory"), FM_FAIL);
    // An answer that breaks off must count as a failure, not as a shorter history.
    for (const int passing : {0, 1}) {
        database().failOnce(callWith(alarmTable(1)), passing);
        EXPECT_EQ(exportTo(file), FM_FAIL);
    }
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(size, -1);
}

TEST_P(Export, WritesTheAlarmsThatStayWhileAnEmptiedTableIsDropped) {
    write({numbered(1), weeksOld(2, 1), weeksOld(3, 2)});
    ErrSeq errSeq;
    ASSERT_EQ(history().deleteDumpLogsFromTbl({3}, errSeq, true), FM_SUCCESS);
    dropEmptyTablesBeforeReading(alarmTable(3));

    EXPECT_EQ(exportTo(file), FM_SUCCESS);
    EXPECT_THAT(valuesOf("Csn="), ElementsAre("2", "1"));
    EXPECT_FALSE(database().tableExists(alarmTable(3)));
}

TEST_P(Export, SaysSoWhenItCannotWrite) {
    write({numbered(1)});
    EXPECT_EQ(exportTo(""), FM_PARAM_ERROR);
    EXPECT_EQ(exportTo(folder.path() / "no" / "folder"), FM_OPEN_FILE_ERROR);
    unsetenv("KOFA_ROOT");  // or the device would be given to the owner of that folder
    // This device can be opened but refuses the data, so the failure comes from writing and not
    // from opening.
    EXPECT_EQ(exportTo("/dev/full"), FM_FAIL);

    CUserIDMaintain* users = std::exchange(g_UserMaintain, nullptr);
    EXPECT_EQ(exportTo(file), FM_FAIL);
    g_UserMaintain = users;
}

TEST_P(Export, ThatRunsOutOfRoomLeavesOnlyWholeBlocks) {
    write({numbered(1), numbered(2)});
    ASSERT_EQ(exportTo(file), FM_SUCCESS);
    rlimit usual{};
    getrlimit(RLIMIT_FSIZE, &usual);
    // Two blocks of, say, 400 bytes give a size of 800 and a limit of 1400: the third block ends
    // at 1200 and fits, the fourth would end at 1600.
    const rlimit tight{static_cast<rlim_t>(size * 7 / 4), usual.rlim_max};
    // With the signal ignored, a write beyond the limit returns an error instead of ending the
    // process.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    service->onFormat = [&] { setrlimit(RLIMIT_FSIZE, &tight); };
    const long status = exportTo(file);
    // The limit holds for the whole process, so it is lifted before anything else is checked.
    setrlimit(RLIMIT_FSIZE, &usual);
    std::signal(SIGXFSZ, handler);

    EXPECT_EQ(status, FM_FAIL);
    EXPECT_THAT(valuesOf("Csn="), ElementsAre("2", "1", "2"));
    EXPECT_THAT(contentOf(file), testing::EndsWith("---\n\n\n"));
    EXPECT_EQ(size, std::ssize(contentOf(file)));
}

TEST_P(Export, ThatIsStoppedFailsQuietlyAfterAWholeBlock) {
    write({numbered(1), numbered(2)});
    // The flag goes up while the block of log id 2 is being formatted; that block is still
    // completed, and log id 1 is not begun.
    service->onFormat = raiseStopFlag;

    EXPECT_EQ(exportTo(file), FM_FAIL);
    EXPECT_THAT(valuesOf("Csn="), ElementsAre("2"));
    EXPECT_THAT(contentOf(file), testing::EndsWith("---\n\n\n"));
    EXPECT_THAT(traces().containing("FAIL"), IsEmpty());
}

}  // namespace
}  // namespace Kofafm::test
