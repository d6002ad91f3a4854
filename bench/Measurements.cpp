/*
 * Drives the library inside the current process and times its intake, stores, start, removals and
 * renames. Each timing function but timeStartUp builds a Library, which starts the service with
 * room for the alarms to come. Batches are made before the clock starts, so that only the
 * library's work is timed. Counts are checked along the way, so that incomplete work throws
 * instead of giving a figure.
 */
#include "Measurements.h"

#include <unistd.h>

#include <fstream>
#include <thread>

#include "AlarmService.h"
#include "Timing.h"
#include "Workload.h"
#include "alarmstore/clearmatch/ClearMatchMgr.h"
#include "alarmstore/logtables/AlarmLogMgr.h"
#include "alarmstore/outside/alarmsql/TableNames.h"
#include "alarmstore/outside/faultbase/Settings.h"
#include "alarmstore/outside/sysutil/Clock.h"

namespace Kofafm::bench {
namespace {

constexpr long kOperator = 42;
constexpr long kBatchesPerStore = 5;
constexpr long kSampledBatches = 10;
constexpr long kSampledUpdates = 5;
constexpr long kSampledRenames = 5;
// Differs from the 77 that faultOf gives, so a rename passes a new element type along with the new
// name.
constexpr long kNeType = 78;

void setMaximum(long maxCurrentAlarms) {
    CKofaSettingOP::instance()->set({.maxCurrentAlarms = maxCurrentAlarms, .listExpiryHours = 0});
}

/// The running library, without periodic work: whatever is timed is called from here.
class Library {
public:
    Library(const std::string& database, long maxCurrentAlarms) {
        setMaximum(maxCurrentAlarms);
        std::string error;
        const bool started = m_service.start(database, error);
        require(started, error.c_str());
        m_current = CurAlmMgr::instance(Table::CurrentAlarms);
    }

    // Clear matching runs first because it also gives the records their log ids. timeFilling calls
    // this from several threads at once, each with batches of its own.
    void takeIn(Batches batches) {
        struct : AlarmFilter {
            bool isMatched(const AlmRecord_t&) override { return false; }
        } acknowledgeNone;
        for (AlarmHandles& batch : batches) {
            CFMClearMatchMgr::instance()->process(batch);
            m_current->addRecords(batch, acknowledgeNone);
            batch.clear();
        }
    }

    void acknowledge(const std::list<long>& logIds) {
        ErrSeq refused;
        m_current->ackAlarmByLogId(kOperator, Clock::seconds(), logIds, refused);
        require(refused.empty(), "an acknowledgement was refused");
    }

    void store() { require(m_current->storeIntoDB(SyncType::Wait, nullptr) == FM_SUCCESS, "a store failed"); }

    void rename(const FdnUpdateSource& change) { require(m_service.rename(change), "a rename failed"); }

    void expectAlarms(long count) const {
        require(m_current->getCurAlmCntInMem() == count, "memory does not hold the alarms that it should");
    }

private:
    example::AlarmService m_service;
    CurAlmMgr* m_current;
};

/// Takes in and stores `count` faults, a few batches to a store.
void fill(Library& library, long count) {
    // With 12,000 faults the stores take 5000, 5000 and 2000.
    for (long first = 0; first < count; first += kBatchesPerStore * kBatchSize) {
        library.takeIn(batchesOf(faultOf, first, std::min(kBatchesPerStore * kBatchSize, count - first)));
        library.store();
    }
    library.expectAlarms(count);
}

/// One thread on an empty database gives the alarms their log ids in order.
long logIdOf(long number) {
    // Holds only while faults are taken in by number from 0, as fill and timeWholeLife do; several
    // intake threads would mix the order.
    return number + 1;
}

double residentBytes() {
    long pages = 0;
    long residentPages = 0;
    std::ifstream("/proc/self/statm") >> pages >> residentPages;
    return static_cast<double>(residentPages * sysconf(_SC_PAGESIZE));
}

/// Acknowledges a batch of alarms and finishes as many others, all evenly spread over the first `count`.
void queueUpdates(Library& library, long count, long sample) {
    // With 10,000 alarms the stride is 10: sample 0 takes 0, 10, 20 and so on, sample 1 takes 2,
    // 12, 22. Each of these is cleared and acknowledged, its neighbour only acknowledged. Five
    // samples use ten offsets, so below 10,000 alarms they would meet some alarms twice.
    const long stride = count / kBatchSize;
    Batches clears(1);
    std::list<long> logIds;
    for (long number = 2 * sample; std::ssize(clears.front()) < kBatchSize; number += stride) {
        clears.front().push_back(clearOf(number));
        logIds.insert(logIds.end(), {logIdOf(number), logIdOf(number + 1)});
    }
    library.takeIn(std::move(clears));
    library.acknowledge(logIds);
}

}  // namespace

Filling timeFilling(const std::string& database, long count, int threads) {
    Library library(database, count);
    std::vector<Batches> shares = faultsByThread(count, threads);
    const double intake = secondsOf([&] {
        // Leaving the lambda destroys the vector, which joins the threads, so the time runs until
        // the last one is done.
        std::vector<std::jthread> intakes;
        for (Batches& share : shares) {
            intakes.emplace_back([&] { library.takeIn(std::move(share)); });
        }
    });
    library.expectAlarms(count);
    return {intake, secondsOf([&] { library.store(); })};
}

StartUp timeStartUp(const std::string& database, long count) {
    setMaximum(count);
    std::string error;
    const double platform = secondsOf([&] { Platform::start(database, error); });
    require(error.empty(), error.c_str());
    // The first call of instance creates the manager and is the one to time; the check below gets
    // the same manager again.
    const double load = secondsOf([] { CurAlmMgr::instance(Table::CurrentAlarms); });
    require(CurAlmMgr::instance(Table::CurrentAlarms)->getAlmListCntInMem() == count,
            "the load is incomplete");
    Platform::stop();
    return {platform, load};
}

double timeWholeLife(const std::string& database, long count) {
    Library library(database, count);
    Batches faults = batchesOf(faultOf, 0, count);
    Batches clears = batchesOf(clearOf, 0, count);
    // Rounded up, so that 2,500 alarms get three lists.
    std::vector<std::list<long>> logIds((count + kBatchSize - 1) / kBatchSize);
    for (long number = 0; number < count; ++number) {
        logIds[number / kBatchSize].push_back(logIdOf(number));
    }
    const long loggedBefore = CAlarmLogMgr::instance()->getLogTableStrategy()->getTotalLogCount();

    const double seconds = secondsOf([&] {
        library.takeIn(std::move(faults));
        // Without this store, faults and clears would reach the tables in a single store.
        library.store();
        library.takeIn(std::move(clears));
        for (const std::list<long>& batch : logIds) {
            library.acknowledge(batch);
        }
        library.store();
    });
    library.expectAlarms(0);
    require(CAlarmLogMgr::instance()->getLogTableStrategy()->getTotalLogCount() == loggedBefore + count,
            "the history is incomplete");
    return seconds;
}

AtScale measureAtScale(const std::string& database, long count) {
    const long sampled = kSampledBatches * kBatchSize;
    const double residentBefore = residentBytes();
    Library library(database, count + sampled);
    fill(library, count);
    // Measured before the sampled faults are built, as their memory would count too.
    AtScale result{.bytesPerAlarm = (residentBytes() - residentBefore) / static_cast<double>(count)};

    Batches more = batchesOf(faultOf, count, sampled);
    result.secondsPerFault =
        secondsOf([&] { library.takeIn(std::move(more)); }) / static_cast<double>(sampled);
    // Keeps the sampled faults out of the first timed update.
    library.store();

    std::vector<double> updates;
    for (long sample = 0; sample < kSampledUpdates; ++sample) {
        queueUpdates(library, count, sample);
        updates.push_back(secondsOf([&] { library.store(); }));
    }
    // Each sample finishes 1000 alarms: with a count of 10,000, 10,000 + 10,000 - 5 * 1000 leaves
    // 15,000.
    library.expectAlarms(count + sampled - kSampledUpdates * kBatchSize);
    result.update = median(updates);
    return result;
}

double timeRename(const std::string& database, long count) {
    Library library(database, count);
    fill(library, count);
    std::vector<double> renames;
    for (long element = 0; element < kSampledRenames; ++element) {
        FdnUpdateSource change;
        change.oldFdn = change.oldNeFdn = elementName(element);
        // Names from kElements on belong to no fault, so no two elements fall together: element 3
        // moves from Region=0,NE=3 to Region=20,NE=2003.
        change.newFdn = change.newNeFdn = elementName(kElements + element);
        change.neType = kNeType;
        // AlarmService::rename drains first, which takes two successful stores even with nothing
        // pending, and the time includes them.
        renames.push_back(secondsOf([&] { library.rename(change); }));
    }
    library.expectAlarms(count);
    return median(renames);
}

}  // namespace Kofafm::bench
