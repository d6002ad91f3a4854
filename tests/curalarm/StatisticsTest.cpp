#include "support/LibraryTest.h"

namespace Kofafm::test {
namespace {

using namespace AlarmStatus;
using Counters = std::vector<long>;

class Statistics : public LibraryTest {
protected:
    static long raiseChanged(long status, const AlmRecord_t& record, const NameValues& changes) {
        const long logId = raiseAs(status, record);
        change(logId, changes);
        return logId;
    }

    static StatusAlm_t entryOf(long logId) {
        const AlmRecord_t alarm = inMemory(logId);
        return {.severity = alarm.AlmLevel, .status = Active, .neFdn = alarm.NEFDNId, .fdn = alarm.FDNId};
    }
};
ON_ONE_ENGINE(Statistics);

TEST_P(Statistics, LinksCountEachListOnceByStatusAndSeverity) {
    raiseList(1, {Active, Active}, [](AlmRecord_t& alarm) { alarm.LinkFDNId = "A"; });
    raiseChanged(Acknowledged, fault(2, 2), {{"LinkFDNId", "A"}, {"AlmLevel", "1"}});
    raiseChanged(Cleared, fault(3, 3), {{"LinkFDNId", "A"}, {"AlmLevel", "4"}});
    raiseChanged(Active, fault(4, 4), {{"LinkFDNId", "A"}, {"SpecialStatus", "1"}});
    raiseChanged(Finished, fault(5, 5), {{"LinkFDNId", "B"}});
    raiseChanged(Active, fault(6, 6), {{"LinkFDNId", "B"}, {"AlmLevel", "5"}});
    raise(fault(7, 7));

    std::map<std::string, Counters> statistics;
    current().getLinkStatData(statistics);

    EXPECT_THAT(statistics, ElementsAre(Pair("A", Counters{0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}),
                                        Pair("B", Counters(12))));
    EXPECT_THAT(traces().containing("AddStatData"),
                ElementsAre("Invalid CAlarmListMgr::AddStatData, status : 1, level : 5"));
}

TEST_P(Statistics, AListCountsForTheFirstBoardThatItLiesOnAndOnlyWithinRange) {
    raiseList(1, {Acknowledged, Acknowledged});
    raise(fault(2, 2));
    raiseAs(Cleared, fault(3, 3));
    raiseAs(Finished, fault(4, 4));
    raiseChanged(Active, fault(5, 5), {{"AlmLevel", "3"}});
    raiseChanged(Acknowledged, fault(6, 6), {{"AlmLevel", "0"}});
    raiseChanged(Active, fault(7, 7), {{"SpecialStatus", "1"}});
    raiseChanged(Active, fault(8, 8), {{"NEFDNId", "NE=2"}});

    std::list<boardStatInfo_t> boards = {
        {"NE=1,Port=1", Counters(6)}, {"NE=1,Port=3", Counters(5)}, {"NE=1", Counters(8)}};
    current().getBoardAlarmStatInitData("NE=1", 0, 2, boards);

    EXPECT_THAT(boards, ElementsAre(testing::FieldsAre("NE=1,Port=1", Counters{0, 0, 0, 1, 0, 0}),
                                    testing::FieldsAre("NE=1,Port=3", Counters(5)),
                                    testing::FieldsAre("NE=1", Counters{0, 1, 0, 0, 0, 0, 0, 0})));
}

TEST_P(Statistics, AnyDifferenceOfAKnownListIsReportedAsOneMoreOperation) {
    const long logId = raise(fault(1));
    const std::function<void(StatusAlm_t&)> differences[] = {
        [](auto& entry) { entry.status = Cleared; }, [](auto& entry) { entry.severity = Severity::Minor; },
        [](auto& entry) { entry.fdn = "NE=1"; },     [](auto& entry) { entry.neFdn = "NE=2"; },
        [](auto& entry) { entry.linkFdn = "A"; },
    };
    heard();
    current().checkStatAlarms({{listOf(logId), entryOf(logId)}});
    EXPECT_THAT(heard().messages, IsEmpty());

    long operations = 0;
    for (const auto& differ : differences) {
        StatusAlm_t entry = entryOf(logId);
        differ(entry);
        current().checkStatAlarms({{listOf(logId), entry}});
        EXPECT_EQ(heard().records(PostProcess::Resynchronised).at(0).getAlmOperateTimes(), ++operations);
    }
}

TEST_P(Statistics, ListsThatOnlyOneSideKnowsAreReported) {
    const long unheardOf = raise(fault(1, 1));
    raiseChanged(Active, fault(2, 2), {{"SpecialStatus", "1"}});
    heard();

    current().checkStatAlarms({{kAbsent, {0, Severity::Minor, Cleared, 6, "NE=3", "NE=3,Port=1", "A"}}});

    const Heard told = heard();
    ASSERT_THAT(logIdsOf(told.records(PostProcess::Resynchronised)), ElementsAre(unheardOf));
    EXPECT_EQ(inMemory(unheardOf).getAlmOperateTimes(), 0);
    const AlmRecord_t gone = told.records(PostProcess::Vanished).at(0);
    EXPECT_EQ(std::tuple(gone.getListId(), gone.AlmLevel, gone.IsCleared, gone.IsConfirmed,
                         gone.getAlmOperateTimes(), gone.NEFDNId, gone.FDNId, gone.LinkFDNId),
              std::tuple(kAbsent, Severity::Minor, 1, 0, 7, "NE=3", "NE=3,Port=1", "A"));
}

}  // namespace
}  // namespace Kofafm::test
