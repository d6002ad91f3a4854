// Makes, uses and ends an object of every class that the system exports, as a program outside it would.
// scripts/check-package sees to it that none is missing here.

#include <iostream>

#include "AllHeaders.h"

using namespace Kofafm;

namespace {

struct EveryAlarm : AlarmFilter {
    bool isMatched(const AlmRecord_t&) override { return true; }
};

void useAccessors(const AlmRecord_t& alarm) {
    // Takes the accessor by its base type, so one lambda serves several attribute classes, and
    // reads the value through the result of copy() so that both calls are used.
    const auto useInteger = [&](const AlmIntAttr& accessor) { accessor.copy()->getIntValue(alarm); };
    const auto useText = [&](const AlmStrAttr& accessor) { accessor.copy()->getStrValue(alarm); };
    useInteger(AlarmCsnAttr());
    useInteger(AlarmparasAttr(0));
    useInteger(IntExtParamAttr(2, 5));
    useText(FdnAttr());
    useText(StrExtParamAttr(2, 5));

    AlmAttrFactory factory;
    // The factory is initialized before it is asked for an accessor.
    factory.initialize();
    const AlmAttr* severity = factory.getAttr(Column::AlmLevel);
    severity->getType();
}

// Nobody looks at what the visitors collect: the containers only give the constructors their
// arguments, and several visitors share the same ones.
void useVisitors(CurAlmMgr& current) {
    std::map<long, AlmRecord_t> byLogId;
    std::list<AlmRecord_t> records;
    std::list<long> ids;
    std::set<long> reported;
    std::list<std::string> fdns;
    const FdnUpdateSource rename;
    NameValues keyChanges;

    // The rvalue reference lets a temporary be passed in place. Inside the lambda it has a name,
    // so its address can be taken, and it lives until the visit has returned.
    const auto visit = [&](AlarmVisitor&& visitor) { current.visitCurrentAlarm(&visitor); };
    visit(AlarmForMapVisitor(byLogId, ids));
    visit(AlarmForLstVisitor(records, ids));
    visit(ActiveCorAlmVisitor(records));
    visit(ActiveAlmVisitor("NE=1", true));
    visit(GetAlmsByNefdnDevcsnsVisitor("NE=1", ids, records));
    visit(CurAlmByFDNVisitor(fdns, CurAlmByFDNVisitor::kUncleared));
    visit(MORightVisitor(true));
    visit(AlmDurationVisitor(reported, reported));
    visit(OccurCountChkVisitor());
    visit(MergeInfoVisitor(rename, keyChanges));
}

// Deriving from the strategy gives access to its protected members as well as its public ones. The
// base is complete when the constructor's body runs, so creating an object is enough to make all
// these calls.
struct EventTables : CLogTableStrategy {
    EventTables() : CLogTableStrategy(LogType::Events, Table::EventLog) {
        TableNames names;
        TableInfo* relinked = nullptr;
        getOldestTableByExpireTime(1, names, &relinked);
        getOldestTablesByThreshold(1, names, &relinked);
        updateSaveAndDropTableInfo("dump", {}, names);
        updateAndDropEmptyTableInfo(EmptyTables, {}, names);
        doDropAllEmptyTable(MissingTables, "dump", names);
    }
};

void useLogs() {
    CLogMgrBase* events = CEventLogMgr::instance();
    events->init(Table::EventLog, 0);
    CAlarmLogMgr::instance()->GetMaxCsn();
    CAlarmOperatorBase().GetDeleteStatus();
    EventTables().getTotalLogCount();
    CEventLogMgr::destroy();
    CAlarmLogMgr::destroy();
}

// Runs the same batch through clear matching and then merge matching; main passes it on to
// addRecords afterwards. The clear matcher ends here, but the merge matcher stays until main has
// finished with the current alarms.
void useMatching(AlarmHandles& batch) {
    CFMClearMatchMgr::instance()->process(batch);
    CFMClearMatchMgrImpl().initAlarmMatchInfo();
    CFMClearMatchMgr::Destroy();

    CFMMergeMatchMgr::instance()->process(batch);
    CFMMergerProcess().initAlarmMergerInfo();
    CFMNotMergerProcess().getNotMergeListId();
}

}  // namespace

int main(int argc, char** argv) {
    std::string error = "usage: exported_classes CONNECTION";
    // The count is tested first, so argv[1] is read only when it was given, and with a wrong count
    // `error` still holds the usage text.
    if (argc != 2 || Platform::start(argv[1], error) != FM_SUCCESS) {
        std::cerr << error << '\n';
        return EXIT_FAILURE;
    }
    // This sink ignores its arguments, so trace lines handed to it go nowhere.
    TraceClient::writeTo([](TraceLevel, TraceModule, std::string_view) {});
    CurAlmMgr& current = *CurAlmMgr::instance(Table::CurrentAlarms);

    AlmRecord_t fault{.Cat = SubType::Fault, .AlmLevel = Severity::Major, .NEFDNId = "NE=1", .FDNId = "NE=1"};
    RelatedOp op{._otherAlms = {makeAlarm(fault)}};
    useMatching(op._otherAlms);
    EveryAlarm filter;
    current.addRecords(op._otherAlms, filter);

    ChangeOp changeOp;
    std::list<long> failedIds;
    // Addresses the alarm by log id 1, which the single record added above is expected to have
    // received.
    current.setAlarmAttrByLogId({{1}, {{Column::AlmLevel, "1"}}}, failedIds, changeOp, false, false);
    useAccessors(fault);
    useVisitors(current);
    useLogs();

    CFMMergeMatchMgr::Destroy();
    current.finalize();
    // The platform was started before any manager was used, and it stops after the last of them.
    Platform::stop();
    // Success takes more than reaching the end: the alarm must have been taken in, found under log
    // id 1 and changed, which leaves exactly one entry in changeOp.
    return changeOp._chgAlms.size() == 1 ? EXIT_SUCCESS : EXIT_FAILURE;
}
