/*
 * Checks the helpers that file failed log ids under their status code and carry ids between lists
 * and sets, adding to what the target already holds.
 */
#include <gmock/gmock.h>

#include "alarmstore/common/ErrSeq.h"
#include "alarmstore/common/StatusCodes.h"

namespace Kofafm::test {
namespace {

using testing::ElementsAre;

TEST(ResultMap, ListsIdsUnderTheirCodesAsTheyCome) {
    ErrSeq results;
    addToErrSeq(results, 9, FM_ALARM_NOT_FOUND);
    addToErrSeq(results, 8, FM_LOGID_NOT_FOUND);
    addToErrSeq(results, 7, FM_ALARM_NOT_FOUND);
    addToErrSeq(results, 9, FM_ALARM_NOT_FOUND);
    // Id 9 came twice under one code and is kept twice.
    EXPECT_EQ(results, (ErrSeq{{FM_ALARM_NOT_FOUND, {9, 7, 9}}, {FM_LOGID_NOT_FOUND, {8}}}));
}

TEST(IdLists, AreAddedToWhatTheTargetHolds) {
    std::set<long> set{2};
    listToSet({3, 1, 3}, set);
    std::list<long> list{5};
    setToList(set, list);
    EXPECT_THAT(list, ElementsAre(5, 1, 2, 3));
}

}  // namespace
}  // namespace Kofafm::test
