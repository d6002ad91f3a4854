#pragma once

#include <fstream>
#include <string>

#include "alarmstore/outside/faultbase/Diagnostics.h"
#include "alarmstore/outside/tracelib/Trace.h"

namespace Kofafm {

/// What stands between the columns of a key dump.
inline constexpr const char* kKeyDumpGap = "     ";

/// Appends a table of keys to a file in the log folder: the heading, and then what `writeRows(out)` writes,
/// a line for each key, which it escapes as a trace escapes a value.
template <class WriteRows>
void appendKeyDump(const char* fileName, const char* title, const char* columns, WriteRows writeRows) {
    const auto folder = getLogFolder();
    if (!folder) {
        FM_TRACE(Failure, "RealStatProcess::getStatAlms4Test Init KOFA_ROOT from env fail !");
        return;
    }
    constexpr std::size_t kRuleWidth = 92;
    const std::string rule(kRuleWidth, '-');
    std::ofstream out(*folder / fileName, std::ios::app);
    out << title << '\n' << rule << '\n' << columns << '\n' << rule << '\n';
    writeRows(out);
}

}  // namespace Kofafm
