#pragma once

#include <list>
#include <map>
#include <set>
#include <string>

#include "alarmstore/curalarm/Callbacks.h"

/// Visitors that collect a selection of the current alarms. None of them ends a walk. The containers that a
/// visitor is given must outlive it, and a copy of the visitor writes into the same ones.
namespace Kofafm {

/// Copies the alarms by log id; one that is in the map already keeps its record.
class ALARMSTORE_API AlarmForMapVisitor : public AlarmVisitor {
public:
    AlarmForMapVisitor(std::map<long, AlmRecord_t>& alarms, std::list<long>& notFound)
        : m_alarms(&alarms), m_notFound(&notFound) {}

    bool process(const AlmRecord_t& alarm) override;
    bool processNotFound(long logId) override;

private:
    std::map<long, AlmRecord_t>* m_alarms;
    std::list<long>* m_notFound;
};

/// Copies the alarms in the order of the walk.
class ALARMSTORE_API AlarmForLstVisitor : public AlarmVisitor {
public:
    AlarmForLstVisitor(std::list<AlmRecord_t>& alarms, std::list<long>& notFound)
        : m_alarms(&alarms), m_notFound(&notFound) {}

    bool process(const AlmRecord_t& alarm) override;
    bool processNotFound(long logId) override;

private:
    std::list<AlmRecord_t>* m_alarms;
    std::list<long>* m_notFound;
};

/// Copies the uncleared alarms that correlation has given a root.
class ALARMSTORE_API ActiveCorAlmVisitor : public AlarmVisitor {
public:
    explicit ActiveCorAlmVisitor(std::list<AlmRecord_t>& alarms) : m_alarms(&alarms) {}

    bool process(const AlmRecord_t& alarm) override;

private:
    std::list<AlmRecord_t>* m_alarms;
};

/// Collects the uncleared alarms of the element `fdn` and of the objects at or under `fdn`: their records or
/// their log ids, once the list for those is set.
class ALARMSTORE_API ActiveAlmVisitor : public AlarmVisitor {
public:
    ActiveAlmVisitor(const std::string& fdn, bool collectRecords)
        : m_fdn(fdn), m_collectRecords(collectRecords) {}

    void setAlmLst(std::list<AlmRecord_t>& alarms) { m_alarms = &alarms; }
    void setLogLst(std::list<long>& logIds) { m_logIds = &logIds; }

    bool process(const AlmRecord_t& alarm) override;

private:
    std::string m_fdn;
    bool m_collectRecords;
    std::list<AlmRecord_t>* m_alarms = nullptr;
    std::list<long>* m_logIds = nullptr;
};

/// Copies, for each of an element's serial numbers, the first alarm that has it.
class ALARMSTORE_API GetAlmsByNefdnDevcsnsVisitor : public AlarmVisitor {
public:
    GetAlmsByNefdnDevcsnsVisitor(const std::string& neFdn, const std::list<long>& devCsns,
                                 std::list<AlmRecord_t>& alarms)
        : m_neFdn(neFdn), m_wanted(devCsns.begin(), devCsns.end()), m_alarms(alarms) {}

    bool process(const AlmRecord_t& alarm) override;

private:
    std::string m_neFdn;
    std::set<long> m_wanted;
    std::list<AlmRecord_t>& m_alarms;
};

/// Collects the log ids of the alarms in one status whose objects are at or under any of the FDNs, once the
/// list for them is set.
class ALARMSTORE_API CurAlmByFDNVisitor : public AlarmVisitor {
public:
    // The statuses. Any other selects no alarm.
    static constexpr unsigned kUncleared = 2;
    static constexpr unsigned kUnacknowledged = 5;
    static constexpr unsigned kUnfinished = 6;
    static constexpr unsigned kAcknowledgedUncleared = 7;

    CurAlmByFDNVisitor(std::list<std::string>& fdns, unsigned status) : m_fdns(&fdns), m_status(status) {}

    void setLogLst(std::list<long>& logIds) { m_logIds = &logIds; }

    bool process(const AlmRecord_t& alarm) override;

private:
    bool hasStatus(const AlmRecord_t& alarm) const;
    bool liesUnderAnFdn(const AlmRecord_t& alarm) const;

    const std::list<std::string>* m_fdns;
    unsigned m_status;
    std::list<long>* m_logIds = nullptr;
};

/// Groups list ids or log ids by element, so that a right is checked once for each element.
class ALARMSTORE_API MORightVisitor : public AlarmVisitor {
public:
    explicit MORightVisitor(bool byListId) : m_byListId(byListId) {}

    bool process(const AlmRecord_t& alarm) override;

    /// By NE FDN, the ids in the order of the walk.
    std::map<std::string, std::list<long>> _neIdMap;

private:
    bool m_byListId;
};

}  // namespace Kofafm
