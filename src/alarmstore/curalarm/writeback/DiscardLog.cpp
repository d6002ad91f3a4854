/*
 * Turns alarms and attribute changes into lines of the DiscardLog trace module. The constructor
 * settles which columns are written and builds two formats, one for the header and one for the
 * rows. Both public writers return at once when that trace is off, then write a summary line,
 * followed by one line per alarm, or by each attribute's changes and ids.
 */
#include "alarmstore/curalarm/writeback/DiscardLog.h"

#include "alarmstore/outside/almdefs/FieldProperties.h"
#include "alarmstore/outside/sysutil/Text.h"
#include "alarmstore/outside/tracelib/Trace.h"

namespace Kofafm {
namespace {

constexpr std::size_t kIdsPerLine = 20;

void writeLine(const std::string& line) {
    FM_TRACE_IN(DiscardLog, Failure, "%s", line);
}

/// The separators are in the format, so that the trace escapes what the values hold and nothing else.
void writeLine(const std::string& format, std::span<const TraceValue> values) {
    TraceClient::trace(TraceLevel::Failure, TraceModule::DiscardLog,
                       TraceClient::setBody(format.c_str(), values));
}

bool isOn() {
    return TraceClient::checkValid(TraceLevel::Failure, TraceModule::DiscardLog);
}

// The line is flushed after every twentieth id and after the last, so 45 ids give lines of 20, 20
// and 5. An empty list writes nothing.
void writeIds(const std::list<long>& logIds) {
    std::string line;
    std::size_t written = 0;
    for (const long logId : logIds) {
        line += LongToString(logId) + ", ";
        if (++written % kIdsPerLine == 0 || written == logIds.size()) {
            writeLine(std::exchange(line, {}));
        }
    }
}

}  // namespace

// A field without an accessor is left out. Columns, header and both formats grow together, so the
// nth placeholder belongs to the nth value.
AlarmDicardLogToFile::AlarmDicardLogToFile(const AlmAttrFactory& factory) {
    for (const QZFMAlarmFieldProp* property : *QZFMAlarmFieldPropManager::instance()) {
        if (AlmAttr* accessor = factory.getAttr(property->getDbName())) {
            m_columns.push_back(accessor);
            m_header.emplace_back(property->getDbName());
            m_headerFormat += "%s\t";
            m_lineFormat += accessor->getType() == AlmAttr::kInteger ? "%d\t" : "%s\t";
        }
    }
}

void AlarmDicardLogToFile::writeAlarms(const AlarmHandles& alarms, const char* operateType) const {
    if (!isOn()) {
        return;
    }
    FM_TRACE_IN(DiscardLog, Failure, " OperateType : %s. size : %d", operateType, alarms.size());
    writeLine(m_headerFormat, m_header);
    for (const AlarmHandle& alarm : alarms) {
        writeLine(m_lineFormat, columnsOf(alarm.read()));
    }
}

void AlarmDicardLogToFile::writeAttrs(const std::list<AlarmAttribute_t>& attributes) const {
    if (!isOn()) {
        return;
    }
    FM_TRACE_IN(DiscardLog, Failure, " OperateType : setAttr. size : %d", attributes.size());
    for (const AlarmAttribute_t& attribute : attributes) {
        std::string format;
        std::vector<TraceValue> changes;
        // The format grows with the values: two changes give four %s and the closing %d, for five
        // values.
        for (const auto& [name, value] : attribute.changes) {
            format += "%s : %s, ";
            changes.insert(changes.end(), {name, value});
        }
        format += "size : %d\n";
        changes.emplace_back(attribute.logIds.size());
        writeLine(format, changes);
        writeIds(attribute.logIds);
    }
}

std::vector<TraceValue> AlarmDicardLogToFile::columnsOf(const AlmRecord_t& alarm) const {
    std::vector<TraceValue> values;
    values.reserve(m_columns.size());
    for (const AlmAttr* column : m_columns) {
        // This test must match the constructor's, which chose %d or %s for the same column.
        if (column->getType() == AlmAttr::kInteger) {
            values.emplace_back(column->getIntValue(alarm));
        } else {
            values.emplace_back(column->getStrValue(alarm));
        }
    }
    return values;
}

}  // namespace Kofafm
