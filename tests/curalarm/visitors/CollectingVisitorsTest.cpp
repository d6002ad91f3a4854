/*
 * Tests visitors that pick alarms out of a walk and collect records or ids in containers owned by
 * the caller. Most tests share six alarms that differ in element, object, acknowledgement and
 * clearing, so each expected list shows which fields a visitor looks at. NE=10 is there because it
 * begins with NE=1 and must not be mistaken for it.
 */
#include <gmock/gmock.h>

#include "alarmstore/curalarm/visitors/CollectingVisitors.h"
#include "curalarm/visitors/Walk.h"
#include "support/Alarms.h"

namespace Kofafm::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

AlmRecord_t alarmOn(long logId, const char* element, const char* object, signed char acknowledged,
                    signed char cleared) {
    AlmRecord_t alarm = numbered(logId);
    alarm.setListId(100 + logId);
    alarm.NEFDNId = element;
    alarm.FDNId = object;
    alarm.IsConfirmed = acknowledged;
    alarm.IsCleared = cleared;
    return alarm;
}

class CollectingVisitors : public testing::Test {
protected:
    std::vector<AlmRecord_t> m_memory = {
        alarmOn(1, "NE=1", "NE=1,Port=1", 0, 0),   alarmOn(2, "NE=1", "NE=1,Port=2", 1, 0),
        alarmOn(3, "NE=1", "NE=1,Port=1", 0, 1),   alarmOn(4, "NE=1", "NE=1,Port=1", 1, 1),
        alarmOn(5, "NE=10", "NE=10,Port=1", 0, 0), alarmOn(6, "NE=1", "Link=7", 0, 0),
    };
    std::list<AlmRecord_t> m_records;
    std::list<long> m_logIds;
};

TEST_F(CollectingVisitors, TheMapKeepsTheFirstRecordOfAnIdAndTheListAll) {
    std::map<long, AlmRecord_t> byLogId;
    AlarmForMapVisitor forMap(byLogId, m_logIds);
    AlarmForLstVisitor forList(m_records, m_logIds);
    // Both visitors append missing ids to the same list, hence 9 twice. The map keeps the
    // unfinished alarm 2 that came first and ignores the finished one.
    for (AlarmVisitor* visitor : std::initializer_list<AlarmVisitor*>{&forMap, &forList}) {
        walk(*visitor, {numbered(2), numbered(1), finished(numbered(2))});
        EXPECT_TRUE(visitor->processNotFound(9));
    }
    EXPECT_EQ(byLogId.size(), 2U);
    EXPECT_FALSE(byLogId.at(2).isFinished());
    EXPECT_THAT(logIdsOf(m_records), ElementsAre(2, 1, 2));
    EXPECT_THAT(m_logIds, ElementsAre(9, 9));
}

TEST_F(CollectingVisitors, CorrelatedAlarmsHaveARootAndAreUncleared) {
    m_memory[1].setRootId("17");
    // Alarm 3 has the same root but is cleared, so it stays out.
    m_memory[2].setRootId("17");
    walk(ActiveCorAlmVisitor(m_records), m_memory);
    EXPECT_THAT(logIdsOf(m_records), ElementsAre(2));
}

TEST_F(CollectingVisitors, ActiveAlarmsOfAnElementOrObjectGoToTheListAskedFor) {
    ActiveAlmVisitor ofElement("NE=1", true);
    ActiveAlmVisitor ofPort("NE=1,Port=1", false);
    // Each visitor first gets the list that it does not fill: the one for an element collects
    // records, the one for an object collects ids. Neither may write anything until its own list
    // is set.
    ofElement.setLogLst(m_logIds);
    ofPort.setAlmLst(m_records);
    walk(ofElement, m_memory);
    walk(ofPort, m_memory);
    EXPECT_THAT(m_records, IsEmpty());
    EXPECT_THAT(m_logIds, IsEmpty());

    ofElement.setAlmLst(m_records);
    ofPort.setLogLst(m_logIds);
    walk(ofElement, m_memory);
    walk(ofPort, m_memory);
    // Alarm 6 belongs to NE=1 by its element although its object is Link=7. Matching on the object
    // leaves just alarm 1, since 3 and 4 are cleared.
    EXPECT_THAT(logIdsOf(m_records), ElementsAre(1, 2, 6));
    EXPECT_THAT(m_logIds, ElementsAre(1));
}

TEST_F(CollectingVisitors, ASerialNumberYieldsOneAlarmOfItsElement) {
    // Alarm 3 now repeats serial number 2, which alarm 2 has already used up. Asking for 2 twice
    // changes nothing, and 99 matches no alarm.
    m_memory[2].DevCsn = 2;
    m_memory[5].DevCsn = 5;
    walk(GetAlmsByNefdnDevcsnsVisitor("NE=1", {2, 2, 5, 99}, m_records), m_memory);
    EXPECT_THAT(logIdsOf(m_records), ElementsAre(2, 6));
}

TEST_F(CollectingVisitors, AlarmsUnderAnyFdnComeOnceAndByStatus) {
    std::list<std::string> fdns{"NE=1,Port=1", "NE=1"};
    const std::pair<unsigned, std::list<long>> cases[] = {
        {2, {1, 2}}, {5, {1, 3}}, {6, {1, 2, 3}}, {7, {2}}, {3, {}}};
    for (const auto& [status, expected] : cases) {
        CurAlmByFDNVisitor visitor(fdns, status);
        // Without a list this walk has nowhere to put its finds, and it must not make the next
        // walk skip them as already seen.
        walk(visitor, m_memory);
        std::list<long> logIds;
        visitor.setLogLst(logIds);
        walk(visitor, m_memory);
        EXPECT_EQ(logIds, expected) << "status " << status;
    }
}

TEST_F(CollectingVisitors, IdsAreGroupedByElementForTheRightsCheck) {
    MORightVisitor byLogId(false);
    MORightVisitor byListId(true);
    walk(byLogId, {m_memory[5], m_memory[4], m_memory[0]});
    walk(byListId, {m_memory[4]});
    EXPECT_THAT(byLogId._neIdMap,
                ElementsAre(Pair("NE=1", ElementsAre(6, 1)), Pair("NE=10", ElementsAre(5))));
    EXPECT_THAT(byListId._neIdMap, ElementsAre(Pair("NE=10", ElementsAre(105))));
}

}  // namespace
}  // namespace Kofafm::test
