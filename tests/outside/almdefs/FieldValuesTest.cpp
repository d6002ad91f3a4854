#include <gtest/gtest.h>

#include <sstream>

#include "alarmstore/outside/almdefs/FieldValues.h"
#include "alarmstore/outside/faultbase/Diagnostics.h"
#include "support/Alarms.h"
#include "support/Rows.h"

namespace Kofafm::test {
namespace {

TEST(PackedParameters, KeepWhatStandsBeforeTheDamage) {
    const QZFMAlarmFieldProp& packed = *QZFMAlarmFieldPropManager::instance()->find("StrExtParams");
    AlmRecord_t expected;
    expected.set({2, 1}, "good");

    for (const std::string damage : {"3", "3,", "3,4", "3,4=cut", "3,4=cut\\", "3,4=cut\\;", ",4=x;",
                                     "-3,4=x;", "3,99999999999=x;", ";", "0,0=an attribute of the record;"}) {
        AlmRecord_t record;
        setFieldText(record, packed, "2,1=good;" + damage);
        EXPECT_EQ(columnsOf(record), columnsOf(expected)) << damage;
    }
}

TEST(AlarmOutput, IsOneLineWithEachValueUnderItsColumn) {
    AlmRecord_t alarm = numbered(7);
    alarm.ExtendInfo = "two\tlines\nof text";
    std::stringstream names;
    std::stringstream values;
    outPutAlarmColumn(names);
    outPutAlarmRecord(values, alarm);

    std::map<std::string, std::string> shown;
    for (std::string name; std::getline(names, name, '\t');) {
        std::getline(values, shown[name], '\t');
    }
    EXPECT_EQ(shown["Csn"], "7");
    EXPECT_EQ(shown["AlmLevel"], "2");
    EXPECT_EQ(shown["FDNId"], "NE=1,Port=7");
    EXPECT_EQ(shown["ExtendInfo"], "two lines of text");
}

}  // namespace
}  // namespace Kofafm::test
