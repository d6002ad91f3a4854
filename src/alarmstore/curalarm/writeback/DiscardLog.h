#pragma once

#include <list>
#include <string>
#include <vector>

#include "alarmstore/common/AlarmHandle.h"
#include "alarmstore/curalarm/accessors/AlmAttrFactory.h"
#include "alarmstore/outside/faultbase/ValueTypes.h"
#include "alarmstore/outside/tracelib/Trace.h"

namespace Kofafm {

/// Writes out, column by column, what the write-back gives up on. Its trace module is the last copy of it.
class AlarmDicardLogToFile {
public:
    /// The factory must outlive it.
    explicit AlarmDicardLogToFile(const AlmAttrFactory& factory);

    void writeAlarms(const AlarmHandles& alarms, const char* operateType) const;
    void writeAttrs(const std::list<AlarmAttribute_t>& attributes) const;

private:
    /// The values of the columns, which `alarm` must outlive.
    std::vector<TraceValue> columnsOf(const AlmRecord_t& alarm) const;

    std::vector<AlmAttr*> m_columns;
    std::vector<TraceValue> m_header;  ///< The column names, which the field properties keep.
    std::string m_headerFormat;
    std::string m_lineFormat;
};

}  // namespace Kofafm
