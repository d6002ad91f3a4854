#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include "alarmstore/outside/Export.h"

namespace Kofafm {

enum class TraceLevel { Detail = 2, Progress = 3, Warning = 4, Failure = 5 };

enum class TraceModule { Transfer = 15, Alarms = 16, DiscardLog = 88 };

/// A value for a trace format. Integers of every width suit %d and %ld, texts suit %s.
struct TraceValue {
    TraceValue(std::integral auto number) : value(static_cast<std::int64_t>(number)) {}
    TraceValue(const char* text) : value(std::string_view(text)) {}
    TraceValue(std::string_view text) : value(text) {}
    TraceValue(const std::string& text) : value(std::string_view(text)) {}

    std::variant<std::int64_t, std::string_view> value;
};

/// The trace. Thread-safe. Until the host chooses otherwise, warnings and failures go to standard error.
class ALARMSTORE_PLATFORM_API TraceClient {
public:
    using Output = std::function<void(TraceLevel, TraceModule, std::string_view body)>;

    static bool checkValid(TraceLevel level, TraceModule) {
        return level >= s_lowestLevel.load(std::memory_order_relaxed);
    }
    /// Fills a printf-style format. One that does not suit its values gives a body that starts with
    /// kBadFormat.
    static std::string setBody(const char* format, std::initializer_list<TraceValue> values);
    static void trace(TraceLevel level, TraceModule module, std::string_view body);

    static void setLowestLevel(TraceLevel level);
    /// Sends the trace to a rotating file. FM_OPEN_FILE_ERROR leaves the output as it was.
    static long writeToFile(const std::string& path);
    /// Sends the trace to `output`, which is called under the library's locks; null means standard error.
    static void writeTo(Output output);

    static constexpr std::string_view kBadFormat = "bad trace format: ";

private:
    static std::atomic<TraceLevel> s_lowestLevel;
};

template <class... Values>
void traceFormatted(TraceLevel level, TraceModule module, const char* format, const Values&... values) {
    TraceClient::trace(level, module, TraceClient::setBody(format, {TraceValue(values)...}));
}

/// FM_TRACE(Failure, "table %s has %d rows", table, count). A level that is off evaluates no argument.
#define FM_TRACE(level, ...) FM_TRACE_IN(Alarms, level, __VA_ARGS__)

#define FM_TRACE_IN(module, level, ...)                                                                    \
    do {                                                                                                   \
        if (::Kofafm::TraceClient::checkValid(::Kofafm::TraceLevel::level, ::Kofafm::TraceModule::module)) \
            [[unlikely]] {                                                                                 \
            ::Kofafm::traceFormatted(::Kofafm::TraceLevel::level, ::Kofafm::TraceModule::module,           \
                                     __VA_ARGS__);                                                         \
        }                                                                                                  \
    } while (false)

/// Traces the entry and the exit of a scope, as details.
class FuncTraceWrapper {
public:
    explicit FuncTraceWrapper(const char* operation) : m_operation(operation) {
        FM_TRACE(Detail, "enter %s", m_operation);
    }
    ~FuncTraceWrapper() { FM_TRACE(Detail, "leave %s", m_operation); }
    FuncTraceWrapper(const FuncTraceWrapper&) = delete;
    FuncTraceWrapper& operator=(const FuncTraceWrapper&) = delete;

private:
    const char* m_operation;
};

}  // namespace Kofafm
