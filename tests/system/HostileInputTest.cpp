#include <limits>

#include "alarmstore/clearmatch/ClearMatchMgr.h"
#include "alarmstore/curalarm/merging/MergeMatchMgr.h"
#include "alarmstore/curalarm/visitors/AlmDurationVisitor.h"
#include "alarmstore/curalarm/visitors/CollectingVisitors.h"
#include "alarmstore/logtables/AlarmLogMgr.h"
#include "alarmstore/logtables/EventLogMgr.h"
#include "alarmstore/outside/almdefs/FieldProperties.h"
#include "alarmstore/outside/faultbase/FdnManager.h"
#include "support/Keys.h"
#include "support/LibraryTest.h"
#include "support/Seed.h"
#include "support/TempFolder.h"

namespace Kofafm::test {
namespace {

using testing::AnyOf;
using testing::EndsWith;
using testing::IsSupersetOf;
using testing::StartsWith;

constexpr long kLowest = std::numeric_limits<long>::min();
constexpr long kHighest = std::numeric_limits<long>::max();

struct BadValue {
    std::string text;
    long number;
};

std::vector<BadValue> badValues() {
    return {{"x; drop table canary; --", -1},
            {"'); drop table canary; --\\", kLowest},
            {"%s%n%d%99999999$s {} :v1 $1 ?", kHighest},
            {std::string("\xff\xc0\x80 nul:\0 \xed\xa0\x80", 13), FM_INVALID_ID},
            {std::string(1 << 20, 'M'), kHighest - 1},
            {"", 0},
            {"tab\tline\nreturn\r\\.", std::numeric_limits<int>::max()},
            {"-99999999999999999999999", std::numeric_limits<int>::min()}};
}

/// One of the codes by which an operation says that it did, or would not do, what it was asked.
const auto kHandledOrRefused = AnyOf(FM_SUCCESS, FM_PART_SUCCESS, FM_FAIL, FM_QUERY_MAX_REACHED,
                                     FM_PARAM_ERROR, FM_OPEN_FILE_ERROR, FM_ALARM_NOT_FOUND);

struct LoggedIn : Receiver {
    bool isLoggedIn(const ClientOPInfo_t&) override { return true; }
};

class HostileInput : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        database().execute("create table canary (alive bigint)");
        Receiver::install(std::make_shared<LoggedIn>());
    }

    /// After each value, what is pending can be stored, and the good alarms are there.
    template <class Attack>
    void forEachBadValue(Attack attack) {
        std::vector<BadValue> values = badValues();
        std::ranges::shuffle(values, std::mt19937(testSeed()));
        for (const BadValue& bad : values) {
            SCOPED_TRACE(bad.text.substr(0, 40) + " " + std::to_string(bad.number));
            attack(bad.text, bad.number);
            ASSERT_EQ(store(), FM_SUCCESS);
            ASSERT_TRUE(database().tableExists("canary"));
            ASSERT_EQ(currentRows(), memory());
            std::vector<long> stored = historyRows();
            std::ranges::copy(memory(), std::back_inserter(stored));
            ASSERT_THAT(stored, IsSupersetOf(m_good));
            traces().clear();
        }
        const std::vector<long> before = memory();
        restart();
        EXPECT_THAT(before, IsSupersetOf(memory()));
    }

    AlmRecord_t goodFault() {
        ++m_serial;
        return fault(m_serial, m_serial, kNow, "NE=good");
    }

    long raiseGood() { return m_good.emplace_back(raiseAndStore(goodFault())); }

    /// Faults with the bad values in one column each, and in all of them.
    std::vector<AlmRecord_t> badFaults(const std::string& text, long number) {
        std::vector<AlmRecord_t> records;
        AlmRecord_t worst = fault(++m_serial);
        const auto spoil = [&](const auto& write) {
            write(records.emplace_back(fault(++m_serial, 1, kNow, "NE=bad")));
            write(worst);
        };
        for (const QZFMAlarmFieldProp* column : *QZFMAlarmFieldPropManager::instance()) {
            spoil([&](AlmRecord_t& record) {
                if (column->byteField != nullptr) {
                    record.*column->byteField = static_cast<signed char>(number);
                } else if (column->numberField != nullptr) {
                    record.*column->numberField = number;
                } else if (column->textField != nullptr) {
                    record.*column->textField = text;
                } else if (column->dataType == FieldType::IntExtension) {
                    record.set(column->extensionIndex, number);
                } else if (column->dataType == FieldType::StrExtension) {
                    record.set(column->extensionIndex, text);
                }
            });
        }
        spoil([&](AlmRecord_t& record) {
            record.set({static_cast<unsigned>(number), ~0U}, number);
            record.set({static_cast<unsigned>(number), ~0U}, text);
            record.set(ExtParam::NewSerial, number);
            record.setOccurCount(number);
            record.setAlmOperateTimes(number);
        });
        worst.Cat = SubType::Fault;
        records.push_back(worst);
        return records;
    }

    static AlarmHandles withEmptyHandles(const std::vector<AlmRecord_t>& records) {
        AlarmHandles batch = handlesOf(records);
        batch.emplace_front();
        batch.emplace_back();
        return batch;
    }

    static NameValues everyColumn(const std::string& value) {
        NameValues changes{{value, value}, {"NoSuchColumn", value}};
        for (const QZFMAlarmFieldProp* column : *QZFMAlarmFieldPropManager::instance()) {
            changes.push_back({column->dbName, value});
        }
        return changes;
    }

    static TargetConditionCode badCondition(const std::string& text, long number, long timeType) {
        return {{timeType, number, number}, {number}, {number}, {number}, text};
    }

    std::vector<long> m_good;
    long m_serial = 0;
};

TEST_P(HostileInput, InRecordsCostsTheGoodOnesOfTheBatchNothing) {
    forEachBadValue([&](const std::string& text, long number) {
        const std::vector<AlmRecord_t> faults = badFaults(text, number);
        for (const signed char kind :
             {SubType::Fault, SubType::Change, SubType::SerialChange, SubType::Clear}) {
            std::vector<AlmRecord_t> records = faults;
            for (AlmRecord_t& record : records) {
                record.Cat = record.Cat == SubType::Fault ? kind : record.Cat;
            }
            AlarmHandles batch = withEmptyHandles(records);
            const AlarmHandle good = batch.emplace_back(makeAlarm(goodFault()));
            CFMClearMatchMgr::instance()->process(batch);
            batch.emplace_front();
            EXPECT_EQ(current().addRecords(batch, everyUnacknowledged()), FM_SUCCESS);
            m_good.push_back(good.read().Csn);
            EXPECT_EQ(store(), FM_SUCCESS);
        }

        // Past clear matching, which would have refused most of them.
        std::vector<AlmRecord_t> unmatched = faults;
        for (AlmRecord_t& record : unmatched) {
            record.Csn = record.Csn != 0 ? record.Csn : 5'000'000 + ++m_serial;
        }
        AlarmHandles batch = withEmptyHandles(unmatched);
        EXPECT_EQ(current().addRecords(batch, noAlarm()), FM_SUCCESS);
        EXPECT_EQ(CEventLogMgr::instance()->addRecords(withEmptyHandles(unmatched)), FM_SUCCESS);

        AlarmHandles remaining;
        std::list<long> logIds;
        current().FindAckAndclearAlarm(withEmptyHandles(faults), remaining, logIds);
        ReportedAlarms reported;
        for (const AlmRecord_t& record : faults) {
            reported.emplace(number, record);
        }
        current().refreshActiveAlm("NE=bad", reported, remaining);
        std::set<long> longLasting;
        AlmDurationVisitor visitor(longLasting, longLasting);
        current().visitCurrentAlarm(&visitor);
        std::map<std::string, std::vector<long>> byLink{{text, {}}};
        current().getLinkStatData(byLink);

        // Out through the history, and from there into a file.
        bool unused = false;
        current().delNEAlarms("NE=bad", unused);
        current().setDelHisAlmAtOnce(1);
        EXPECT_EQ(store(), FM_SUCCESS);
    });

    const TempFolder folder;
    for (const long timeMode : {TimeType::Server, TimeType::Element}) {
        long size = 0;
        EXPECT_EQ(CAlarmLogMgr::instance()->queryHisAlmToFile({}, {}, 0, timeMode, folder.path() / "export",
                                                              size, {}, 0),
                  FM_SUCCESS);
    }
}

TEST_P(HostileInput, InTheOperationsOnCurrentAlarms) {
    forEachBadValue([&](const std::string& text, long number) {
        const long logId = raiseGood();
        const long listId = inMemory(logId).getListId();
        const std::list<long> ids{number, logId, number};
        const auto small = static_cast<char>(number);
        CurAlmMgr& alarms = current();
        ErrSeq refused;
        AlarmHandles handles;
        std::list<AlmRecord_t> records;
        std::list<long> out;
        std::deque<long> index;

        EXPECT_THAT(
            alarms.queryAlarm(badCondition(text, number, number), {{number, number}}, number, handles),
            kHandledOrRefused);
        EXPECT_THAT(alarms.queryAlarmIndex({}, {}, number, index), kHandledOrRefused);
        alarms.getAlarmByLogId(ids, handles, refused);
        alarms.getAlarmByIndex(ids, records, refused);
        alarms.getAlarmListByIndex({number, listId}, records, refused);
        alarms.getAlarmListByIndex({number, listId}, handles, refused);
        EXPECT_THAT(refused[FM_ALARM_NOT_FOUND], SizeIs(6));
        std::list<Kofafmdb::MiniAlmRecord> columns;
        alarms.getAlarmAttrByIndex(ids, {text, "Csn"}, columns);
        EXPECT_EQ(alarms.filterLogIdByStatus(ids, out, small), FM_FAIL);
        alarms.getLogIdByListIdAndStatus({number, listId}, out, small);
        alarms.getCsnsByListId(number, out);
        alarms.getLogIDByFdn(text, false, out);
        EXPECT_THAT(out, IsEmpty());
        EXPECT_FALSE(alarms.isExistAlmByListId(number) || alarms.isDumpingLogs({number}));
        std::map<long, long> found;
        std::map<long, long> notFound;
        EXPECT_THAT(alarms.getLogIDByFdnAndDevCsn(text, {{number, number}}, found, notFound),
                    kHandledOrRefused);
        std::list<boardStatInfo_t> boards{{text, {}}, {"NE=good", {0}}};
        alarms.getBoardAlarmStatInitData("NE=good", number, number, boards);
        alarms.checkStatAlarms({{number, {number, small, number, number, text, text, text}}});
        AlarmForLstVisitor visitor(records, out);
        for (AlarmVisitor* maybe : std::initializer_list<AlarmVisitor*>{&visitor, nullptr}) {
            alarms.visitCurrentAlarmByLogId(ids, maybe);
            alarms.visitCurrentAlarmByListId(ids, maybe);
        }

        alarms.lockAlmList({number}, handles, refused);
        alarms.unlockAlmList({number}, handles, refused);
        alarms.ackAlarmByLogId(number, number, ids, refused);
        alarms.unackAlarmByLogId(number, number, ids, refused);
        for (const long mode : {RedefineMode::Set, RedefineMode::Subtract, number}) {
            EXPECT_EQ(alarms.levelRedefine(ids, mode, number, refused),
                      mode == number ? FM_FAIL : FM_SUCCESS);
        }
        EXPECT_EQ(alarms.modifyAlarmIdentifier(number, number, number), FM_ALARM_NOT_FOUND);
        EXPECT_EQ(alarms.modifyAlarmIdentifier(logId, number, number), FM_SUCCESS);
        alarms.clearAlarmByLogId(number, number, ids, noAlarm(), handles, refused, number);
        alarms.applyAckNotClearRules(nullptr);
        alarms.deleteLink(text);
        ReportedAlarms reported;
        alarms.refreshActiveAlm(text, reported, handles);
        bool unused = false;
        alarms.delNEAlarms(text, unused);
        alarms.modifyMaxHisAlmCount(static_cast<unsigned>(number));
        const ACE_Time_Value timeout(number);
        EXPECT_EQ(alarms.storeIntoDB(static_cast<int>(number), &timeout), FM_SUCCESS);

        for (const std::string& value : {text, std::to_string(number)}) {
            ChangeOp changeOp{._chgAlms = {AlarmHandle()}};
            AlarmAttribute_t attribute{{number, raiseGood()}, everyColumn(value)};
            EXPECT_EQ(alarms.setAlarmAttrByLogId(attribute, out, changeOp, true, true), FM_SUCCESS);
            alarms.modAlmAttr(attribute);
        }
        std::map<long, std::set<long>> forDump{{number, {number}}, {listId, {number}}};
        alarms.deleteAlmForDump(forDump);
        alarms.autoDelAlmListByTime();
    });
}

TEST_P(HostileInput, InRenamesAndKeyEvents) {
    forEachBadValue([&](const std::string& text, long number) {
        const std::string element = "NE=" + std::to_string(++m_serial);
        m_good.push_back(raiseAndStore(fault(m_serial, 1, kNow, element)));
        feed({clearOf(fault(0, 1, kNow, element))});

        for (const FdnUpdateSource& rename :
             {renaming(element, text, number), renaming(text, element, number)}) {
            std::set<int> objects;
            EXPECT_THAT(CFdnManager::instance()->rename(rename.oldFdn, rename.newFdn, objects),
                        kHandledOrRefused);
            std::set<long> uncleared;
            current().updateNefdn(rename, {{0, number}}, number, uncleared);
            for (const NameValues& change : {rename.toNameValues(), NameValues{{text, text}}}) {
                CFMMergeMatchMgr::instance()->processNefdnUpdate(change);
                CFMClearMatchMgr::instance()->processNefdnUpdate(change, uncleared);
            }
        }
        for (const long event :
             {KeyEvent::DeleteMatchKeys, KeyEvent::UpdateMatchKeys, KeyEvent::UpdateMergeKeys, number}) {
            CFMClearMatchMgr::instance()->processEvent(event, {{text, text}});
            CFMMergeMatchMgr::instance()->processEvent(event, {{text, text}});
        }
        CFMMergeMatchMgr::instance()->deleteKey(text);
        AlarmHandles clears;
        CFMClearMatchMgr::instance()->getClearAlmFromBuff(text, static_cast<unsigned>(number), clears);
    });
}

TEST_P(HostileInput, InTheOperationsOnTheLogs) {
    const TempFolder folder;
    forEachBadValue([&](const std::string& text, long number) {
        configure([&](Settings& settings) { settings.grantSelectUsers = {text}; });
        const long logId = raiseGood();
        finish(logId);
        ASSERT_EQ(store(), FM_SUCCESS);
        CAlarmLogMgr& history = *CAlarmLogMgr::instance();
        CEventLogMgr& events = *CEventLogMgr::instance();
        ASSERT_EQ(events.addRecords(handlesOf({numbered(logId)})), FM_SUCCESS);

        const std::list<long> ids{number, logId};
        ErrSeq refused;
        std::list<AlmRecord_t> records;
        std::map<long, AlmRecord_t> byLogId;
        std::list<long> out;
        std::deque<long> index;
        std::set<long> deleted;
        long first = 0;
        long second = 0;
        for (const long timeType : {TimeType::Server, TimeType::Element, number}) {
            const long expected = timeType == number ? FM_FAIL : FM_SUCCESS;
            const TargetConditionCode condition = badCondition(text, number, timeType);
            EXPECT_EQ(history.queryIndex(true, {{number, number}}, condition, number, index, nullptr),
                      expected);
            EXPECT_EQ(events.queryIndex({{number, number}}, condition, number, index, nullptr), expected);
        }
        EXPECT_EQ(history.queryByIndex(static_cast<char>(number), ids, records, refused), FM_SUCCESS);
        EXPECT_EQ(history.queryByIndex(ids, byLogId, refused), FM_SUCCESS);
        EXPECT_EQ(events.queryByIndex(ids, records, refused), FM_SUCCESS);
        EXPECT_EQ(events.queryByIndex(ids, byLogId, refused), FM_SUCCESS);
        EXPECT_THAT(refused[FM_LOGID_NOT_FOUND], ElementsAre(number, number, number, number));
        EXPECT_EQ(history.getLogIdsByLocation(text, {number}, ids, text, out), FM_SUCCESS);
        EXPECT_EQ(events.getLogIdsByLocation("", {}, ids, text, out), FM_SUCCESS);
        EXPECT_EQ(history.getAlarmsByDevCsn(text, {number}, records, out), FM_SUCCESS);
        CAlarmOperatorBase::filterAlarmMapByMORight(byLogId, {text}, {text}, refused, true);
        EXPECT_THAT(history.queryHisAlmToFile({text, text}, {}, number, number, folder.path() / text, first,
                                              {}, number),
                    kHandledOrRefused);
        EXPECT_EQ(history.deleteDumpLogsFromTbl({number}, refused, true), FM_SUCCESS);
        EXPECT_EQ(events.deleteDumpLogsFromTbl({number}, refused, true), FM_FAIL);
        EXPECT_THAT(history.batchModifyAlarmIdentifier(withEmptyHandles({numbered(number, 0)})),
                    kHandledOrRefused);
        EXPECT_EQ(CAlarmOperatorBase().Init(text, number), FM_FAIL);

        for (CLogMgrBase* log : std::initializer_list<CLogMgrBase*>{&history, &events}) {
            std::list<TextMap> infos;
            EXPECT_EQ(log->getLogTableInfos(number, number, number, infos), FM_PARAM_ERROR);
            EXPECT_EQ(log->getLogTableInfos(TimeType::Server, number, number, infos), FM_SUCCESS);
            EXPECT_EQ(log->deleteLink({text}), FM_SUCCESS);
            EXPECT_EQ(log->MODel(text, deleted), FM_SUCCESS);
            EXPECT_EQ(log->modifyAlarmIdentifier(number, number, number), FM_FAIL);
            EXPECT_EQ(log->modifyAlarmIdentifier(logId, number, number), FM_SUCCESS);
            const auto narrow = static_cast<int>(number);
            EXPECT_EQ(log->updateNefdn(narrow, narrow, {narrow}, number), FM_SUCCESS);
            EXPECT_EQ(log->updateFDNID({{number, number}}), FM_SUCCESS);
            EXPECT_EQ(log->setAlarmAttribute(
                          {{ids, everyColumn(text)}, {ids, everyColumn(std::to_string(number))}}, refused),
                      FM_SUCCESS);
            EXPECT_EQ(log->getAlmTime(number, number, first, second), FM_SUCCESS);

            CLogTableStrategy& tables = *log->getLogTableStrategy();
            TableNames names{text};
            EXPECT_EQ(tables.updateLogTableInfo(names), FM_SUCCESS);
            EXPECT_EQ(tables.dropAllEmptyTable(text, names), FM_SUCCESS);
            EXPECT_EQ(tables.getLogTableInfos({{text, text}}, infos), FM_FAIL);
            EXPECT_EQ(tables.setParams({{"logTableCount", text}}), FM_PARAM_ERROR);
            EXPECT_THAT(tables.getLogTablesToDrop(TimeType::Server, 0, number, text, names),
                        kHandledOrRefused);
            EXPECT_EQ(
                tables.getLogTablesToDrop(
                    {{"timeType", "1"}, {"expireTime", std::to_string(number)}, {"szTaskName", text}}, names),
                FM_SUCCESS);
        }
        EXPECT_THAT(deleted, IsEmpty());
    });
}

TEST_P(HostileInput, ARecordThatBringsALineOfItsOwnLeavesOneLineInTheTraceFile) {
    const std::string forged = "2024-05-01T10:00:00.000Z 4242 error [88] 9021\t";
    const std::string element = "NE=1\n" + forged;
    const TempFolder folder;
    const std::filesystem::path file = folder.path() / "trace.log";
    ASSERT_EQ(TraceClient::writeToFile(file), FM_SUCCESS);

    // A change without a serial number is refused, and a fault and an attribute change whose stores all fail
    // are discarded.
    AlmRecord_t change = fault(0, 1, kNow, element);
    change.Cat = SubType::Change;
    EXPECT_THAT(feed({change}), IsEmpty());
    raise(fault(1, 1, kNow, element));
    AlarmAttribute_t attribute{{kAbsent}, {{"para8", element}}};
    current().modAlmAttr(attribute);
    database().failAlways(anyCall());
    for (int attempt = 0; attempt < 4; ++attempt) {
        EXPECT_EQ(store(), FM_FAIL);
    }
    EXPECT_EQ(store(), FM_SUCCESS);
    TraceClient::writeTo(nullptr);

    std::vector<std::string> lines;
    std::vector<std::string> discarded;
    std::ifstream trace(file);
    for (std::string line; std::getline(trace, line);) {
        // The line break with which the discard log ends the line of an attribute change is its own.
        if (line.empty()) {
            continue;
        }
        EXPECT_THAT(line, Not(StartsWith(forged.substr(0, 24))));
        (line.substr(line.find('['), 5) == "[88] " ? discarded : lines).push_back(line);
    }
    const std::string shown = "NE=1\\n2024-05-01T10:00:00.000Z 4242 error [88] 9021\\t";
    EXPECT_THAT(lines,
                Contains(HasSubstr("illegal change alarm, nefdn:" + shown + ", fdn:" + shown + ",Port=1")));
    ASSERT_THAT(discarded,
                ElementsAre(HasSubstr("OperateType : NewLog. size : 1"), HasSubstr("[88] Csn\t"),
                            HasSubstr("\t" + shown + "\t"), HasSubstr("OperateType : setAttr. size : 1"),
                            EndsWith("[88] para8 : " + shown + ", size : 1"),
                            EndsWith("[88] " + std::to_string(kAbsent) + ", ")));
    EXPECT_EQ(std::ranges::count(discarded[2], '\t'), std::ranges::count(discarded[1], '\t'));
}

ON_BOTH_ENGINES(HostileInput);

}  // namespace
}  // namespace Kofafm::test
