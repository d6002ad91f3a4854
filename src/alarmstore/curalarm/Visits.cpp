#include "alarmstore/curalarm/CurAlmMgrImpl.h"

namespace Kofafm {

void CurAlmMgrImpl::visitCurrentAlarm(AlarmVisitor& visitor) {
    for (const AlarmHandle& alarm : m_alarms) {
        if (!visitor.process(alarm.read())) {
            return;
        }
    }
}

void CurAlmMgrImpl::visitAlarmList(AlarmVisitor& visitor) {
    for (const AlmListItem& list : m_lists) {
        const AlarmEntry representative = m_alarms.find(list.representative);
        if (representative && !visitor.process(representative->read())) {
            return;
        }
    }
}

void CurAlmMgrImpl::visitCurrentAlarmByListId(const std::list<long>& listIds, AlarmVisitor& visitor) {
    for (const long listId : listIds) {
        const ListEntry list = m_lists.find(listId);
        const AlarmEntry representative = representativeOf(list);
        if (representative && !visitor.process(representative->read())) {
            return;
        }
    }
}

void CurAlmMgrImpl::visitCurrentAlarmByLogId(const std::list<long>& logIds, AlarmVisitor& visitor,
                                             std::list<long>* notFound) {
    for (const long logId : logIds) {
        const AlarmEntry alarm = m_alarms.find(logId);
        if (!alarm && notFound != nullptr) {
            notFound->push_back(logId);
        } else if (!(alarm ? visitor.process(alarm->read()) : visitor.processNotFound(logId))) {
            return;
        }
    }
}

}  // namespace Kofafm
