#include <thread>

#include "alarmstore/outside/almdefs/FieldValues.h"
#include "outside/alarmsql/AlarmTablesTest.h"

namespace Kofafm::test {
namespace {

using namespace std::string_literals;

class Inserter : public AlarmTablesTest {
protected:
    long add(const AlarmHandles& alarms) {
        m_failed.clear();
        return QZFMAlarmLogInputer(Table::AlarmLog).addRecords(alarms, kHistory, m_failed);
    }
    std::vector<long> failedIds() const { return logIdsOf(m_failed); }

private:
    AlarmHandles m_failed;
};
ON_BOTH_ENGINES(Inserter);

/// Every column has a value of its own, which starts from `number` or `text`.
AlmRecord_t fullRecord(long number, const std::string& text) {
    const long step = number < 0 ? 1 : -1;
    AlmRecord_t record;
    for (const QZFMAlarmFieldProp* column : *QZFMAlarmFieldPropManager::instance()) {
        if (isNumber(*column)) {
            setFieldNumber(record, *column, number);
            number += step;
        } else if (column->isChangeable) {
            setFieldText(
                record, *column,
                text.substr(0, column->dataType == FieldType::Fdn ? 100 : text.npos) + column->dbName);
        }
    }
    for (const ExtIndex index : {ExtIndex{0, 22}, ExtParam::ProcessMode, ExtIndex{~0U, ~0U}}) {
        record.set(index, number += step);
        record.set(index, text);
    }
    record.set({5, 5}, 0L);
    record.set({5, 5}, "");
    return record;
}

TEST_P(Inserter, StoresEveryValueSoThatItIsReadBackEqual) {
    const std::vector records = {fullRecord(kLowest, "it's \"quoted\"\t\r\n\\N \\. :v1 %s 2,1=a;b\\;\\"),
                                 AlmRecord_t(), fullRecord(100, std::string(1 << 20, ';')),
                                 fullRecord(kHighest, "Köln 東京 🔔")};
    insert(records);
    restartPlatform();

    const std::vector<AlmRecord_t> read = readTable(kHistory);
    ASSERT_THAT(read, SizeIs(records.size()));
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_TRUE(columnsOf(read[i]) == columnsOf(records[i])) << "record " << i;
        EXPECT_EQ(read[i].get(ExtParam::NeFdnNumber), numberOf(records[i].NEFDNId));
        EXPECT_EQ(read[i].get(ExtParam::ObjectFdnNumber), numberOf(records[i].FDNId));
    }
    EXPECT_EQ(column("LinkFDNId", 0, kHistory), CFdnManager::kNoFdn);
}

TEST_P(Inserter, ReplacesTheRowsOfARepeatedBatch) {
    insert({numbered(1), numbered(2)});
    insert({finished(numbered(1)), numbered(2), numbered(3), finished(numbered(3))});

    EXPECT_THAT(valuesOf("IsCleared"), ElementsAre("1", "0", "1"));
}

TEST_P(Inserter, IsNotFailedByOddBytesOrEmptyHandles) {
    AlmRecord_t odd = numbered(1);
    odd.ExtendInfo = "a\xFF"
                     "b\0c"s;
    odd.set({2, 1}, "cut \xE6");
    odd.set({2, 2}, "next");

    EXPECT_EQ(add({AlarmHandle()}), FM_SUCCESS);
    EXPECT_EQ(add({makeAlarm(odd), AlarmHandle(), makeAlarm(numbered(2))}), FM_SUCCESS);

    ASSERT_THAT(valuesOf("ExtendInfo"), ElementsAre("a\uFFFDb\uFFFDc", "port 2"));
    const AlmRecord_t read = readTable(kHistory).front();
    EXPECT_EQ(read.strExtParams.text({2, 1}), "cut \uFFFD");
    EXPECT_EQ(read.strExtParams.text({2, 2}), "next");
}

TEST_P(Inserter, ListsExactlyWhatALongBatchLeftOutOfTheTable) {
    AlarmHandles alarms;
    for (long logId = 1; logId <= 11'000; ++logId) {
        alarms.push_back(makeAlarm(on("NE=1", numbered(logId))));
    }
    database().failOnce(insertInto(kHistory), 1);

    EXPECT_EQ(add(alarms), FM_FAIL);

    std::vector<long> accountedFor = rowsOf(kHistory);
    EXPECT_THAT(accountedFor, Not(IsEmpty()));
    std::ranges::copy(failedIds(), std::back_inserter(accountedFor));
    EXPECT_EQ(accountedFor, logIdsOf(alarms));
}

TEST_P(Inserter, DoesNotListWhatArrivedAlthoughTheAnswerWasLost) {
    const AlarmHandles alarms = {makeAlarm(numbered(1)), AlarmHandle(), makeAlarm(numbered(2))};
    insert({numbered(1)});

    database().failOnce(insertInto(kHistory));
    EXPECT_EQ(add(alarms), FM_FAIL);
    EXPECT_THAT(failedIds(), ElementsAre(2));

    database().failAlways(anyCall());
    EXPECT_EQ(add(alarms), FM_FAIL);
    EXPECT_THAT(failedIds(), ElementsAre(1, 2)) << "a table that cannot be asked vouches for nothing";
}

TEST_P(Inserter, WritesNoRowWhoseFdnCouldNotBeEntered) {
    database().failOnce(callWith(Table::FdnDirectory));

    EXPECT_EQ(add(handlesOf({numbered(1)})), FM_FAIL);

    EXPECT_THAT(failedIds(), ElementsAre(1));
    EXPECT_THAT(rowsOf(kHistory), IsEmpty());
}

TEST_P(Inserter, ServesTwoWritersAtOnce) {
    constexpr long kAlarms = 20;
    const auto write = [](const char* table) {
        for (long logId = 1; logId <= kAlarms; ++logId) {
            insert({numbered(logId)}, table);
        }
    };
    std::thread historyWriter(write, kHistory);
    write(Table::CurrentAlarms);
    historyWriter.join();

    EXPECT_THAT(rowsOf(kHistory), SizeIs(kAlarms));
    EXPECT_EQ(valuesOf("FDNId"), valuesOf("FDNId", Table::CurrentAlarms));
}

}  // namespace
}  // namespace Kofafm::test
