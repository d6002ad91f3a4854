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

AlarmDicardLogToFile::AlarmDicardLogToFile(const AlmAttrFactory& factory) {
    for (const QZFMAlarmFieldProp* property : *QZFMAlarmFieldPropManager::instance()) {
        if (AlmAttr* accessor = factory.getAttr(property->getDbName())) {
            m_columns.push_back(accessor);
            m_header.append(property->getDbName()).push_back('\t');
        }
    }
}

void AlarmDicardLogToFile::writeAlarms(const AlarmHandles& alarms, const char* operateType) const {
    FM_TRACE_IN(DiscardLog, Failure, " OperateType : %s. size : %d", operateType, alarms.size());
    writeLine(m_header);
    for (const AlarmHandle& alarm : alarms) {
        writeLine(formatAlarm(alarm.read()));
    }
}

void AlarmDicardLogToFile::writeAttrs(const std::list<AlarmAttribute_t>& attributes) const {
    FM_TRACE_IN(DiscardLog, Failure, " OperateType : setAttr. size : %d", attributes.size());
    for (const AlarmAttribute_t& attribute : attributes) {
        std::string line;
        for (const auto& [name, value] : attribute.changes) {
            line += name + " : " + value + ", ";
        }
        writeLine(line + "size : " + std::to_string(attribute.logIds.size()) + "\n");
        writeIds(attribute.logIds);
    }
}

std::string AlarmDicardLogToFile::formatAlarm(const AlmRecord_t& alarm) const {
    std::string line;
    for (const AlmAttr* column : m_columns) {
        line += column->getType() == AlmAttr::kInteger ? LongToString(column->getIntValue(alarm))
                                                       : column->getStrValue(alarm);
        line += '\t';
    }
    return line;
}

}  // namespace Kofafm
