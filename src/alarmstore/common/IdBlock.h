#pragma once

#include "alarmstore/common/StatusCodes.h"
#include "alarmstore/outside/faultbase/IdMgr.h"
#include "alarmstore/outside/tracelib/Trace.h"

namespace Kofafm {

/// Hands out ids of one type, and asks the allocator only once for every thousand. Its owner guards it.
class IdBlock {
public:
    /// `failureFormat` is traced with the allocator's answer when that is a failure.
    IdBlock(IdType type, const char* failureFormat) : m_type(type), m_failureFormat(failureFormat) {}
    IdBlock(const IdBlock&) = delete;
    IdBlock& operator=(const IdBlock&) = delete;

    /// FM_INVALID_ID when there is none; the next call asks again.
    long next() {
        if (m_current < m_last) {
            return ++m_current;
        }
        long first = 0;
        long last = 0;
        if (const long status = FMIdMgr::instance()->allocateIds(m_type, kSize, first, last);
            status != FM_SUCCESS) {
            FM_TRACE(Failure, m_failureFormat, status);
            return FM_INVALID_ID;
        }
        m_last = last;
        return m_current = first;
    }

private:
    static constexpr long kSize = 1000;

    const IdType m_type;
    const char* const m_failureFormat;
    long m_current = 0;
    long m_last = 0;
};

}  // namespace Kofafm
