#pragma once

#include "alarmstore/curalarm/Callbacks.h"
#include "alarmstore/outside/faultbase/FdnUpdateSource.h"

namespace Kofafm {

/// Collects, for each alarm that a rename has changed, its old merge key (`name`) and its new one (`value`).
/// It borrows both of its arguments.
class ALARMSTORE_API MergeInfoVisitor : public AlarmVisitor {
public:
    MergeInfoVisitor(const FdnUpdateSource& rename, NameValues& keyChanges)
        : m_pSource(&rename), m_pKeyChanges(&keyChanges) {}

    bool process(const AlmRecord_t& alarm) override;

private:
    const FdnUpdateSource* m_pSource;
    NameValues* m_pKeyChanges;
};

}  // namespace Kofafm
