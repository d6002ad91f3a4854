#include <algorithm>
#include <ostream>
#include <utility>

#include "alarmstore/outside/almdefs/FieldValues.h"
#include "alarmstore/outside/faultbase/Diagnostics.h"

namespace Kofafm {
namespace {

template <class TextOf>
void writeColumns(std::ostream& out, TextOf textOf) {
    const char* separator = "";
    for (const QZFMAlarmFieldProp* column : *QZFMAlarmFieldPropManager::instance()) {
        out << std::exchange(separator, "\t") << textOf(*column);
    }
}

bool breaksLayout(char character) {
    return character == '\t' || character == '\n' || character == '\r';
}

}  // namespace

void outPutAlarmColumn(std::ostream& out) {
    writeColumns(out, [](const QZFMAlarmFieldProp& column) { return column.dbName; });
}

void outPutAlarmRecord(std::ostream& out, const AlmRecord_t& alarm) {
    writeColumns(out, [&](const QZFMAlarmFieldProp& column) {
        std::string text = formatField(alarm, column);
        std::ranges::replace_if(text, breaksLayout, ' ');
        return text;
    });
}

}  // namespace Kofafm
