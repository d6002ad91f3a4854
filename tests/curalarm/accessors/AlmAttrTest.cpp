#include <gmock/gmock.h>

#include "alarmstore/common/StatusCodes.h"
#include "alarmstore/curalarm/accessors/AlmAttrFactory.h"
#include "alarmstore/curalarm/accessors/FieldAttrs.h"
#include "alarmstore/outside/almdefs/FieldProperties.h"
#include "support/Alarms.h"
#include "support/TraceLog.h"

namespace Kofafm::test {
namespace {

using testing::ElementsAre;

class Accessors : public testing::Test {
protected:
    Accessors() { EXPECT_EQ(m_factory.initialize(), FM_SUCCESS); }

    const AlmAttr& attr(const char* name) const { return *m_factory.getAttr(name); }

    AlmAttrFactory m_factory;
    AlmRecord_t m_alarm;
};

/// What the database would be given for a column.
std::string storedValue(const QZFMAlarmFieldProp& column, const AlmRecord_t& alarm) {
    switch (column.dataType) {
        case FieldType::Byte:
            return std::to_string(alarm.*column.byteField);
        case FieldType::Number:
            return std::to_string(alarm.*column.numberField);
        case FieldType::IntExtension:
            return std::to_string(alarm.get(column.extensionIndex));
        case FieldType::StrExtension:
            return "text " + std::string(alarm.strExtParams.text(column.extensionIndex));
        default:
            return "text " + alarm.*column.textField;
    }
}

TEST_F(Accessors, EachAndItsCopyReachTheFieldThatItsColumnStores) {
    for (const QZFMAlarmFieldProp* column : *QZFMAlarmFieldPropManager::instance()) {
        SCOPED_TRACE(column->dbName);
        const AlmAttr* accessor = m_factory.getAttr(column->dbName);
        if (column->dataType == FieldType::PackedIntExtensions ||
            column->dataType == FieldType::PackedStrExtensions) {
            EXPECT_EQ(accessor, nullptr);
            continue;
        }
        ASSERT_NE(accessor, nullptr);
        AlmRecord_t alarm;
        EXPECT_EQ(accessor->getIntValue(alarm), 0);
        accessor->copy()->setIntValue(alarm, -15);
        EXPECT_EQ(storedValue(*column, alarm), accessor->getType() == AlmAttr::kString ? "text -15" : "-15");
        EXPECT_EQ(accessor->getIntValue(alarm), -15);
    }
}

TEST_F(Accessors, AnIntegerFieldTakesTheNumberAtTheFrontOfAText) {
    const struct {
        const char* column;
        const char* text;
        long value;
    } cases[] = {
        {"AlmLevel", "abc", 0}, {"AlmLevel", "-3", -3}, {"AlmLevel", nullptr, 0},
        {"Cat", "300", 44},     {"Cat", "255", -1},     {"para10", "5000000000 bytes", 5'000'000'000},
    };
    for (const auto& [column, text, value] : cases) {
        AlmRecord_t alarm = fault(1);
        attr(column).setStrValue(alarm, text);
        EXPECT_EQ(attr(column).getIntValue(alarm), value) << column;
        EXPECT_EQ(attr(column).getStrValue(alarm), nullptr);
    }
}

TEST_F(Accessors, ATextFieldNeverReadsAsNull) {
    for (const char* column : {Column::ExtendInfo, Column::AppendInfo}) {
        EXPECT_STREQ(attr(column).getStrValue(m_alarm), "");
        attr(column).setStrValue(m_alarm, "abc");
        EXPECT_STREQ(attr(column).getStrValue(m_alarm), "abc");
        EXPECT_EQ(attr(column).getIntValue(m_alarm), 0);
        attr(column).setStrValue(m_alarm, nullptr);
        EXPECT_STREQ(attr(column).getStrValue(m_alarm), "");
    }
}

TEST_F(Accessors, AParaIndexOutOfRangeReachesNoField) {
    for (const long index : {-1L, AlarmparasAttr::kCount}) {
        const AlarmparasAttr nowhere(index);
        nowhere.setIntValue(m_alarm, 7);
        EXPECT_EQ(nowhere.getIntValue(m_alarm), 0);
    }
}

TEST_F(Accessors, AreFoundByTheirExactNames) {
    std::vector<AlmAttr*> attrs{nullptr};
    m_factory.getAlmAttrList({"AlmLevel", "almlevel", "para11", "", "Csn"}, attrs);
    EXPECT_THAT(attrs, ElementsAre(nullptr, &attr("AlmLevel"), &attr("Csn")));
    EXPECT_EQ(m_factory.getAttr(nullptr), nullptr);
}

TEST_F(Accessors, OutliveASecondInitialization) {
    const AlmAttr* borrowed = &attr("AlmLevel");
    const TraceLog traces;
    EXPECT_EQ(m_factory.initialize(), FM_SUCCESS);
    EXPECT_EQ(&attr("AlmLevel"), borrowed);
    EXPECT_THAT(traces.containing("AlmLevel"),
                ElementsAre("AlmAttrFactory::initialize>> repeat name(AlmLevel) and be filted."));
}

}  // namespace
}  // namespace Kofafm::test
