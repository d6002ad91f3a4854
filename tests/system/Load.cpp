/*
 * Produces a random stream of faults, clears and acknowledgements for one element and reports what
 * the library accepted. The constructor takes over alarms already in memory; each step then sends
 * new faults and clears of older alarms as one batch and acknowledges some alarms afterwards.
 */
#include "system/Load.h"

#include "alarmstore/curalarm/visitors/CollectingVisitors.h"
#include "alarmstore/outside/alarmsql/TableNames.h"
#include "support/Alarms.h"

namespace Kofafm::test {
namespace {

constexpr int kFaultsPerStep = 10;
constexpr int kPorts = 100;
/// So many alarms are left open, for later steps and later processes.
constexpr std::size_t kLeftOpen = 30;

CurAlmMgr& manager() {
    return *CurAlmMgr::instance(Table::CurrentAlarms);
}

}  // namespace

Load::Load(example::AlarmService& service, std::string element, long firstSerial, unsigned seed)
    : m_service(service), m_element(std::move(element)), m_nextSerial(firstSerial), m_random(seed) {
    std::list<AlmRecord_t> uncleared;
    ActiveAlmVisitor visitor(m_element, true);
    visitor.setAlmLst(uncleared);
    manager().visitCurrentAlarm(&visitor);
    m_uncleared.assign(uncleared.begin(), uncleared.end());

    std::list<long> unacknowledged;
    manager().getLogIDByFdn(m_element, true, unacknowledged);
    m_unacknowledged.assign(unacknowledged.begin(), unacknowledged.end());
}

template <class T>
std::vector<T> Load::takeSome(std::vector<T>& from) {
    std::vector<T> taken;
    // With 30 or fewer nothing is taken; with 40, ten go at random. The swap to the back makes
    // removal cheap but does not keep the order.
    while (from.size() > kLeftOpen) {
        std::swap(from[m_random() % from.size()], from.back());
        taken.push_back(std::move(from.back()));
        from.pop_back();
    }
    return taken;
}

std::vector<Fact> Load::step() {
    AlarmHandles faults;
    for (int i = 0; i < kFaultsPerStep; ++i) {
        const long time = Clock::seconds() - static_cast<long>(m_random() % (3 * kWeek));
        faults.push_back(makeAlarm(fault(m_nextSerial++, m_random() % kPorts, time, m_element)));
    }
    AlarmHandles batch = faults;
    // The new faults join m_uncleared after this, so no alarm is picked for clearing in the batch
    // that raises it.
    for (const AlmRecord_t& alarm : takeSome(m_uncleared)) {
        batch.push_back(makeAlarm(clearOf(alarm, Clock::seconds())));
    }
    m_service.take(batch);

    std::vector<Fact> facts;
    // This has to follow take, because the facts need the log ids that the alarms have by then.
    for (const AlarmHandle& raised : faults) {
        facts.push_back({Fact::Raised, raised.read().Csn});
        m_uncleared.push_back(raised.read());
        m_unacknowledged.push_back(raised.read().Csn);
    }
    for (const AlarmHandle& report : batch) {
        if (report.read().Cat == SubType::Clear) {
            facts.push_back({Fact::Cleared, report.read().Csn});
        }
    }
    for (const long logId : takeSome(m_unacknowledged)) {
        ErrSeq refused;
        manager().ackAlarmByLogId(1, Clock::seconds(), {logId}, refused);
        // A refused one becomes no fact, and since takeSome has removed it, this load does not try
        // it again.
        if (refused.empty()) {
            facts.push_back({Fact::Acknowledged, logId});
        }
    }
    return facts;
}

}  // namespace Kofafm::test
