/*
 * Plays a random mix of feeds, operator commands, column changes and host events against the
 * library, and checks after each round of 80 steps that no accepted alarm has gone missing. Each
 * step picks one action method by chance, and what it picks acts on alarms left by earlier steps.
 * Feeds add the log ids they get back to m_accepted, and expectNothingLost weighs that set against
 * what memory and the history hold. All draws come from m_random, so a draw added anywhere changes
 * the rest of the run.
 */
#include "support/LibraryTest.h"
#include "support/Seed.h"

namespace Kofafm::test {
namespace {

constexpr long kMaximum = 60;
constexpr long kPorts = 12;
constexpr long kStepsPerRound = 80;

/// Elements, operators and the host's timers, acting at random on a memory small enough to overflow.
class RandomRun : public LibraryTest {
protected:
    void SetUp() override {
        configure([](Settings& settings) {
            settings.maxCurrentAlarms = kMaximum;
            settings.recordsPerLogTable = 200;  // Only another table shows an alarm that was written twice.
        });
        LibraryTest::SetUp();
    }

    // Gives 0 to limit - 1, so below(3) is 0, 1 or 2. The limit must be positive: zero would
    // divide by zero.
    long below(long limit) { return static_cast<long>(m_random() % limit); }
    bool oneIn(long odds) { return below(odds) == 0; }

    void step() {
        using Action = void (RandomRun::*)();
        // An action listed twice is twice as likely: feeds and operators get two chances in six
        // each, column changes and host events one each.
        static constexpr Action kActions[] = {&RandomRun::elementsSend,  &RandomRun::elementsSend,
                                              &RandomRun::operatorActs,  &RandomRun::operatorActs,
                                              &RandomRun::columnsChange, &RandomRun::hostActs};
        (this->*kActions[below(std::ssize(kActions))])();
    }

    void expectNothingLost() {
        const std::vector<long> inMemory = memory();
        std::vector<long> gone;
        // set_difference needs both ranges in ascending order: m_accepted is a std::set, and
        // memory() has to come sorted.
        std::ranges::set_difference(m_accepted, inMemory, std::back_inserter(gone));
        // Catches what the difference alone would miss, an id in memory that no feed returned.
        // With 1, 2, 3 accepted and 2, 3 in memory, one is gone and 1 + 2 = 3; a stray 9 in memory
        // would make it 1 + 3 = 4.
        EXPECT_EQ(gone.size() + inMemory.size(), m_accepted.size());
        expectStoredWithHistory(gone);
    }

private:
    std::string someElement() { return "NE=" + std::to_string(below(3)); }
    std::string someLink() { return "Link=" + std::to_string(below(3)); }
    AlarmFilter& someFilter() { return oneIn(4) ? everyUnacknowledged() : noAlarm(); }

    std::list<long> someAlarms() {
        std::list<long> logIds;
        // Draws one to four different alarms, or fewer when memory holds fewer; an empty memory
        // gives an empty list, which the callers pass on as it is.
        std::ranges::sample(memory(), std::back_inserter(logIds), 1 + below(4), m_random);
        return logIds;
    }

    AlmRecord_t someFault() {
        const long port = below(kPorts);
        // Port 0 stands for faults without a serial number: they carry 0 and leave m_serial alone,
        // while the other ports take the next number.
        AlmRecord_t record =
            fault(port == 0 ? 0 : ++m_serial, port, Clock::seconds() - below(5), someElement());
        record.setClearCategory(port % 3 == 1 ? kManualClearCategory : 0);
        record.setSpecialAlmStatus(oneIn(10));
        record.LinkFDNId = oneIn(5) ? someLink() : "";
        return record;
    }

    /// A fault, or the clear or a change of a recent one, whatever has become of that.
    AlmRecord_t someRecord() {
        // The test for an empty list comes first, as there is nothing to clear or change before
        // the first fault.
        if (m_sent.empty() || !oneIn(3)) {
            return m_sent.emplace_back(someFault());
        }
        // Counts back from the newest: with 5 sent the offset is 0 to 4, with 200 it is 0 to 59.
        // The copy leaves the fault in m_sent as it was first sent.
        AlmRecord_t record = m_sent.rbegin()[below(std::min(std::ssize(m_sent), kMaximum))];
        if (oneIn(3)) {
            record.Cat = SubType::Change;
            record.AlmLevel = static_cast<signed char>(1 + below(4));
            record.ExtendInfo = "rack " + std::to_string(below(9));
            return record;
        }
        return clearOf(record, Clock::seconds());
    }

    void elementsSend() {
        std::vector<AlmRecord_t> batch(1 + below(8));
        const long firstSerial = m_serial + 1;
        std::ranges::generate(batch, [this] { return someRecord(); });

        std::set<long> newSerials;
        for (const AlarmHandle& alarm : feed(batch, someFilter())) {
            m_accepted.insert(alarm.read().Csn);
            // Picks out this batch's new faults. Clears and changes of older ones have lower
            // serials, and port 0 has 0, which is below any firstSerial. The set counts a serial
            // once even if its change is in the same batch.
            if (alarm.read().DevCsn >= firstSerial) {
                newSerials.insert(alarm.read().DevCsn);
            }
        }
        // With m_serial at 10 and three numbered faults in the batch, firstSerial is 11, m_serial
        // ends at 13 and three serials must have come back.
        EXPECT_EQ(std::ssize(newSerials), m_serial + 1 - firstSerial) << "a new fault was refused";
    }

    void operatorActs() {
        const std::list<long> logIds = someAlarms();
        AlarmHandles alarms;
        ErrSeq refused;
        switch (below(6)) {
            case 0:
                current().unackAlarmByLogId(kAlice, Clock::seconds(), logIds, refused);
                break;
            case 1:
                for (const long logId : logIds) {
                    (current().*(oneIn(3) ? &CurAlmMgr::lockAlmList : &CurAlmMgr::unlockAlmList))(
                        {listOf(logId)}, alarms, refused);
                }
                break;
            case 2:
            case 3:
                current().clearAlarmByLogId(kAlice, Clock::seconds(), logIds, someFilter(), alarms, refused,
                                            ClearType::Normal);
                break;
            default:
                acknowledge(logIds);
        }
    }

    void columnsChange() {
        const char* const columns[] = {"AlmLevel", "ExtendInfo",  "IsCleared",     "IsConfirmed",
                                       "para8",    "DevRootID",   "SpecialStatus", "Csn",
                                       "ListId",   "NoSuchColumn"};
        ErrSeq unused;
        switch (below(8)) {
            case 0:
                current().levelRedefine(someAlarms(), RedefineMode::Subtract, below(3) - 1, unused);
                break;
            case 1:
                current().deleteLink(someLink());
                break;
            case 2:
                current().applyAckNotClearRules([](const AlmRecord_t& alarm, long& severity) {
                    // Turns levels 1, 2, 3, 4 into 3, 4, 1, 2, so the severity differs from the
                    // one that the alarm has.
                    severity = 1 + (alarm.AlmLevel + 1) % 4;
                    return alarm.isAcknowledged();
                });
                break;
            case 3:
                for (const long logId : someAlarms()) {
                    current().modifyAlarmIdentifier(logId, 2, below(2));
                }
                break;
            default:
                for (const long logId : someAlarms()) {
                    change(logId, {{columns[below(std::ssize(columns))], std::to_string(below(2))}});
                }
        }
    }

    void hostActs() {
        long acknowledged = 0;
        bool unused = false;
        // Each condition is drawn only when those before it failed, so the chances are 1/2, 1/4,
        // 1/8, 1/16 and 1/16.
        if (oneIn(2)) {
            EXPECT_EQ(store(), FM_SUCCESS);
        } else if (oneIn(2)) {
            clock().advance(below(kDay));
            current().autoDelAlmListByTime();
        } else if (oneIn(2)) {
            current().setDelHisAlmAtOnce(oneIn(3));
        } else if (oneIn(2)) {
            current().autoAckAlarm(&everyUnacknowledged(), acknowledged);
        } else {
            current().delNEAlarms(someElement(), unused);
        }
    }

    std::mt19937 m_random{testSeed()};
    long m_serial = 0;
    std::vector<AlmRecord_t> m_sent;
    // Log ids are added and not taken out, since an alarm that leaves memory must still turn up in
    // the history.
    std::set<long> m_accepted;
};
ON_BOTH_ENGINES(RandomRun);

TEST_P(RandomRun, KeepsListsSoundAndEveryFaultInExactlyOneTable) {
    long prunings = 0;
    const long rounds = testLength(20, 200);
    for (long round = 0; round < rounds && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        traces().clear();
        for (long steps = 0; steps < kStepsPerRound; ++steps) {
            step();
        }
        expectNothingLost();
        if (oneIn(3)) {
            restart();
            expectNothingLost();
        }
        prunings += std::ranges::count(heard().notifications, Notification::PruningBegins);
    }
    // Without a single pruning the run would not have filled memory, and its other checks would
    // say nothing about alarms that move out under pressure.
    EXPECT_GT(prunings, 0);
}

}  // namespace
}  // namespace Kofafm::test
