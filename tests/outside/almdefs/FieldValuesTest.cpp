/*
 * Checks how a record's fields are read from packed text and written out as one tab-separated
 * line, including text that is damaged or full of control characters.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "alarmstore/outside/almdefs/FieldValues.h"
#include "alarmstore/outside/faultbase/Diagnostics.h"
#include "support/Alarms.h"
#include "support/HostileText.h"
#include "support/Rows.h"

namespace Kofafm::test {
namespace {

TEST(PackedParameters, KeepWhatStandsBeforeTheDamage) {
    const QZFMAlarmFieldProp& packed = *QZFMAlarmFieldPropManager::instance()->find("StrExtParams");
    AlmRecord_t expected;
    expected.set({2, 1}, "good");

    // Each damaged piece follows the good parameter "2,1=good;", which must survive while the rest
    // sets nothing. In "3,4=cut\;" the backslash escapes the semicolon, so the value never ends.
    for (const std::string damage : {"3", "3,", "3,4", "3,4=cut", "3,4=cut\\", "3,4=cut\\;", ",4=x;",
                                     "-3,4=x;", "3,99999999999=x;", ";", "0,0=an attribute of the record;"}) {
        AlmRecord_t record;
        setFieldText(record, packed, "2,1=good;" + damage);
        EXPECT_EQ(columnsOf(record), columnsOf(expected)) << damage;
    }
}

TEST(AlarmOutput, IsOneLineWithEachValueUnderItsColumnAsTheTraceShowsIt) {
    std::stringstream names;
    outPutAlarmColumn(names);
    std::vector<std::string> columns;
    for (std::string name; std::getline(names, name, '\t');) {
        columns.push_back(name);
    }
    for (const auto& [text, shown] : hostileValues()) {
        AlmRecord_t alarm = numbered(7);
        alarm.FDNId = alarm.ExtendInfo = text;
        std::stringstream values;
        outPutAlarmRecord(values, alarm);

        // Pairs values with columns by position; a raw tab inside a value would shift all the
        // later ones.
        std::map<std::string, std::string> shownUnder;
        for (const std::string& column : columns) {
            std::getline(values, shownUnder[column], '\t');
        }
        // The end is reached exactly when the last column has been read, so no surplus tab or
        // value follows.
        EXPECT_TRUE(values.eof()) << shown;
        EXPECT_EQ(shownUnder["Csn"], "7");
        EXPECT_EQ(shownUnder["AlmLevel"], "2");
        EXPECT_EQ(shownUnder["FDNId"], shown);
        EXPECT_EQ(shownUnder["ExtendInfo"], shown);
    }
}

}  // namespace
}  // namespace Kofafm::test
