/*
 * Writes alarm records as tab-separated text; the header line and the value lines go through one
 * template over the same property manager, so names and values follow the same column order.
 */
#include <ostream>
#include <utility>

#include "alarmstore/outside/almdefs/FieldValues.h"
#include "alarmstore/outside/faultbase/Diagnostics.h"
#include "alarmstore/outside/tracelib/Trace.h"

namespace Kofafm {
namespace {

template <class TextOf>
void writeColumns(std::ostream& out, TextOf textOf) {
    // The first column gets the empty string and later ones a tab; no line break is written here.
    const char* separator = "";
    for (const QZFMAlarmFieldProp* column : *QZFMAlarmFieldPropManager::instance()) {
        out << std::exchange(separator, "\t") << textOf(*column);
    }
}

}  // namespace

void outPutAlarmColumn(std::ostream& out) {
    writeColumns(out, [](const QZFMAlarmFieldProp& column) { return column.dbName; });
}

void outPutAlarmRecord(std::ostream& out, const AlmRecord_t& alarm) {
    writeColumns(out, [&](const QZFMAlarmFieldProp& column) {
        return TraceClient::escaped(formatField(alarm, column));
    });
}

}  // namespace Kofafm
