/*
 * Tests the consistency check between alarm lists and their alarms. The visitor first counts
 * alarms and notes the earliest time per list, then compares these with the count and first time
 * that each representative claims, and finally prints the result as text.
 */
#include <gmock/gmock.h>

#include <sstream>

#include "alarmstore/curalarm/visitors/OccurCountChkVisitor.h"
#include "curalarm/visitors/Walk.h"
#include "support/Alarms.h"

namespace Kofafm::test {
namespace {

AlmRecord_t member(long logId, long listId, long time) {
    AlmRecord_t alarm = numbered(logId, time);
    alarm.setListId(listId);
    return alarm;
}

AlmRecord_t claiming(AlmRecord_t representative, long count, long firstTime) {
    representative.setOccurCount(count);
    representative.setFirstOccurUtcTime(firstTime);
    return representative;
}

std::string check(const std::vector<AlmRecord_t>& representatives, const std::vector<AlmRecord_t>& repeats) {
    OccurCountChkVisitor visitor;
    walk(visitor, representatives);
    // Representatives are alarms of their lists too, so they are counted along with the repeats.
    // Only after setVisitList(true) are they read as claims, which needs the counting to be
    // complete.
    walk(visitor, repeats);
    visitor.setVisitList(true);
    walk(visitor, representatives);
    std::ostringstream out;
    visitor.outputCheckResult(out);
    return out.str();
}

TEST(OccurrenceCheck, PassesListsThatAgreeWithTheirAlarms) {
    // List 7 has alarms 3, 1 and 2, so a count of 3 and a first time of 10 are right.
    EXPECT_EQ(check({claiming(member(3, 7, 30), 3, 10), claiming(finished(member(4, 8, 40)), 1, 40)},
                    {member(1, 7, 10), member(2, 7, 20)}),
              "OK:all alarm list count is right.list size:2\n"
              "OK:all his alm is list alm.his alm size:1");
}

TEST(OccurrenceCheck, NamesEachDisagreement) {
    const std::string noneFinished = "OK:all his alm is list alm.his alm size:0";
    EXPECT_EQ(check({claiming(member(2, 7, 20), 3, 10)}, {member(1, 7, 10)}),
              "ERROR:occurCnt is error.listId:7,cur alm count:2,list count:3\n" + noneFinished);
    EXPECT_EQ(
        check({claiming(member(2, 7, 20), 2, 20)}, {member(1, 7, 10)}),
        "ERROR:occurUtcTime is error.listId:7,cur alm occurUtcTime:10,list occurUtcTime:20\n" + noneFinished);
    // List 6 has a finished alarm but no representative, which breaks both checks, so neither OK
    // line appears.
    EXPECT_EQ(check({claiming(member(2, 7, 20), 1, 20)}, {finished(member(1, 6, 10))}),
              "ERROR:List id not found error.listId:6\n"
              "ERROR:his alm is error.Csn:1\n");
}

}  // namespace
}  // namespace Kofafm::test
