// CFMClearMatchMgrImpl: the buffer of clears that arrived before their fault.

#include "alarmstore/clearmatch/ClearMatchMgrImpl.h"
#include "alarmstore/outside/faultbase/AlarmChecks.h"
#include "alarmstore/outside/sysutil/Clock.h"
#include "alarmstore/outside/sysutil/Text.h"

namespace Kofafm {
namespace {

using ClearBuffer = std::deque<ClrAlmBufItem_t>;

/// The group whose clears never wait for a fault.
constexpr long kUnbufferedGroup = 100'000;

/// For this long a clear stays even in a buffer that is over its size.
constexpr long kOverflowGraceSeconds = 3;

/// Moves the clears of the items that `selects` picks to the end of `clears`; the rest keep their order.
template <class Selects>
void moveOut(ClearBuffer& buffer, AlarmHandles& clears, Selects selects) {
    // Moving a handle out leaves it empty, and the erase below uses that as its mark. This works
    // because ProcessAlarm and ProcessImpliedClear turn empty handles away, so no buffered item
    // has one beforehand.
    for (ClrAlmBufItem_t& item : buffer) {
        if (selects(item)) {
            clears.push_back(std::move(item.clearAlm));
        }
    }
    std::erase_if(buffer, [](const ClrAlmBufItem_t& item) { return !item.clearAlm; });
}

}  // namespace

// ProcessClearAlarm calls this with the match mutex held, which fits the lock order of match mutex
// before buffer mutex. The item shares the sender's record rather than copying it. A live time of
// zero or less turns buffering off.
void CFMClearMatchMgrImpl::bufferEarlyClear(const AlarmHandle& clear, FaultMatchInfo_t info) {
    if (m_lClrBufLiveTime > 0 && hasIpStrategy(clear.read()) &&
        clear.read().getGroupId() != kUnbufferedGroup) {
        const MutexGuard guard(m_clrBufMutex);
        // Adding at the front is what lets CheckClearBuf meet the newest arrival first. The time
        // stored is that of the arrival here, not the occurrence time in the record, and
        // ManageClrBuf measures age from it.
        m_dClrAlmBuf.push_front({clear, std::move(info), Clock::seconds()});
    }
}

// Walks from the latest arrival to the earliest and takes the first clear that fits. For a fault
// that occurred at 100 and clears of its key at 90, 120 and 110 from the front, 90 is passed over,
// 120 is handed out, and 90 and 110 stay buffered.
long CFMClearMatchMgrImpl::CheckClearBuf(const FaultMatchInfo_t& faultInfo, AlmRecord_t& fault,
                                         AlarmHandle& bufferedClear) {
    if (!hasIpStrategy(fault)) {
        return FM_SUCCESS;
    }
    const MutexGuard guard(m_clrBufMutex);
    for (auto item = m_dClrAlmBuf.begin(); item != m_dClrAlmBuf.end(); ++item) {
        if (item->matchInfo.key != faultInfo.key) {
            continue;
        }
        // A clear of the same second as the fault still fits. An older one belongs to an earlier
        // occurrence; it is left in place for ManageClrBuf to age out.
        if (const long clearTime = item->clearAlm.read().getOccurUtcTime();
            clearTime < fault.getOccurUtcTime()) {
            FM_TRACE(Progress, "CFMClearMatchMgrImpl::CheckClearBuf, clearTime/OccurUtcTime:%d,%d,%s",
                     clearTime, fault.getOccurUtcTime(), faultInfo.key);
            continue;
        }
        FM_TRACE(Progress, "CheckClearBuf, key is %s", faultInfo.key);
        bufferedClear = std::move(item->clearAlm);
        // Erasing invalidates the loop's iterator, so the search has to end here.
        m_dClrAlmBuf.erase(item);
        return FM_MATCH_BUFFERED_CLEAR;
    }
    return FM_SUCCESS;
}

long CFMClearMatchMgrImpl::ManageClrBuf() {
    // The time is read once, so that all items of one check are measured against the same moment.
    const auto ageOf = [now = Clock::seconds()](const ClrAlmBufItem_t& item) {
        return now - item.insertTime;
    };
    const MutexGuard guard(m_clrBufMutex);
    if (m_dClrAlmBuf.empty()) {
        return FM_SUCCESS;
    }

    AlarmHandles dropped;
    const auto limit = static_cast<std::size_t>(m_lClrBufSize);
    if (m_dClrAlmBuf.size() > limit) {
        FM_TRACE(Progress, "CFMClearMatchMgrImpl::ManageClrBuf, curSize:%d,m_lClrBufSize:%d ",
                 m_dClrAlmBuf.size(), m_lClrBufSize);
    }
    // Overflow is taken from the front, the latest arrivals, and stops at the first one still
    // within the grace time. With a limit of 2 and ages 4, 5 and 9 the item aged 4 goes; with ages
    // 3, 5 and 9 none goes here, although the buffer is over its size.
    while (m_dClrAlmBuf.size() > limit && ageOf(m_dClrAlmBuf.front()) > kOverflowGraceSeconds) {
        dropped.push_back(std::move(m_dClrAlmBuf.front().clearAlm));
        m_dClrAlmBuf.pop_front();
    }
    // The age limit holds whether or not the buffer overflowed. With a live time of 60, a clear
    // aged 59 stays and one aged 60 goes.
    moveOut(m_dClrAlmBuf, dropped,
            [&](const ClrAlmBufItem_t& item) { return ageOf(item) >= m_lClrBufLiveTime; });

    FM_TRACE(Progress, "CFMClearMatchMgrImpl::ManageClrBuf, curSize:%d,fullSize:%d", m_dClrAlmBuf.size(),
             dropped.size());
    // Without the flag the dropped clears are not posted; their handles simply end with the list.
    if (m_bClearAlmSynFlag) {
        ProcessSendAlmEvent(dropped, PostProcess::DroppedClears);
    }
    return FM_SUCCESS;
}

// Takes the clears out rather than copying them, so a fault that arrives later no longer finds
// them. The end number itself is excluded: with 50, serial number 50 stays and 51 is taken.
void CFMClearMatchMgrImpl::getClearAlmFromBuff(const std::string& neFdn, unsigned int endNo,
                                               AlarmHandles& clears) {
    if (!m_bClearAlmSynFlag) {
        return;
    }
    const MutexGuard guard(m_clrBufMutex);
    moveOut(m_dClrAlmBuf, clears, [&](const ClrAlmBufItem_t& item) {
        const AlmRecord_t& clear = item.clearAlm.read();
        if (clear.NEFDNId != neFdn || static_cast<unsigned long>(clear.DevCsn) <= endNo) {
            return false;
        }
        FM_TRACE(Failure, "getClearAlmFromBuff, nefdn:%s, devCsn:%d", neFdn, clear.DevCsn);
        return true;
    });
    FM_TRACE(Failure, "getClearAlmFromBuff, nefdn:%s, ulEndNo:%d,almSize:%d,m_dClrAlmBuf:%d", neFdn, endNo,
             clears.size(), m_dClrAlmBuf.size());
}

void CFMClearMatchMgrImpl::renameBufferedClears(const FdnUpdateSource& rename) {
    const MutexGuard guard(m_clrBufMutex);
    for (ClrAlmBufItem_t& item : m_dClrAlmBuf) {
        if (CAlmValidCheck::isFdnParent(rename.oldFdn, item.clearAlm.read().getMoDn(), true)) {
            // Not the shared record: whoever sent the clear may still be reading it.
            AlmRecord_t& clear = item.clearAlm.write();
            replaceStrFirst(clear.FDNId, rename.oldFdn, rename.newFdn);
            clear.NEFDNId = rename.newNeFdn;
            clear.NEType = rename.neType;
            // The key has to follow the record. CheckClearBuf compares keys, so a fault that
            // arrives under the new name would miss a clear still filed under the old one.
            replaceStrFirst(item.matchInfo.key, rename.oldFdn, rename.newFdn);
        }
    }
}

}  // namespace Kofafm
