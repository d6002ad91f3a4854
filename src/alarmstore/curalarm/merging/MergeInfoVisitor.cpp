#include "alarmstore/curalarm/merging/MergeInfoVisitor.h"

#include "alarmstore/outside/almdefs/AlarmDefineUtil.h"
#include "alarmstore/outside/faultbase/AlarmChecks.h"
#include "alarmstore/outside/sysutil/Text.h"

namespace Kofafm {

bool MergeInfoVisitor::process(const AlmRecord_t& alarm) {
    const FdnUpdateSource& rename = *m_pSource;
    if (alarm.NEFDNId != rename.newNeFdn || !CAlmValidCheck::isFdnParent(rename.newFdn, alarm.FDNId, true)) {
        return true;
    }
    AlmRecord_t before = alarm;
    replaceStrFirst(before.FDNId, rename.newFdn, rename.oldFdn);
    before.NEFDNId = rename.oldNeFdn;
    before.NEType = rename.neType;

    FMNameValue_t& change = m_pKeyChanges->emplace_back();
    QZFMAlarmDefineUtil::CreatetMergeMatchInfo(before, change.name);
    QZFMAlarmDefineUtil::CreatetMergeMatchInfo(alarm, change.value);
    return true;
}

}  // namespace Kofafm
