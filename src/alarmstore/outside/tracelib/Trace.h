#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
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

/// The body of one trace: a format of the system's own, filled with values in which nothing can end the
/// line. Only TraceClient::setBody makes one, so that no text reaches a destination by another way.
class TraceBody {
public:
    std::string_view text() const { return m_text; }

private:
    friend class TraceClient;
    explicit TraceBody(std::string text) : m_text(std::move(text)) {}

    std::string m_text;
};

/// The trace. Thread-safe. Until the host chooses otherwise, warnings and failures go to standard error.
class ALARMSTORE_PLATFORM_API TraceClient {
public:
    using Output = std::function<void(TraceLevel, TraceModule, std::string_view body)>;

    static bool checkValid(TraceLevel level, TraceModule) {
        return level >= s_lowestLevel.load(std::memory_order_relaxed);
    }
    /// Fills a printf-style format, which is the system's own and stays as it is. In the values, line
    /// breaks, tabs and other control characters, backslashes and bytes that are not UTF-8 are written as
    /// escapes (\n, \r, \t, \\, and \xHH for each other such byte) that give the value back byte for byte,
    /// so that no value can begin a line of its own or make a destination other than UTF-8. A format that
    /// does not suit its values gives a body that starts with kBadFormat.
    static TraceBody setBody(const char* format, std::span<const TraceValue> values);
    static TraceBody setBody(const char* format, std::initializer_list<TraceValue> values) {
        return setBody(format, std::span(values.begin(), values.size()));
    }
    static void trace(TraceLevel level, TraceModule module, const TraceBody& body);
    /// A value as setBody writes it. The dumps of keys and of memory write what alarms hold this way too.
    static std::string escaped(std::string_view value);

    static void setLowestLevel(TraceLevel level);
    /// Sends the trace to a rotating file. FM_OPEN_FILE_ERROR leaves the output as it was.
    static long writeToFile(const std::string& path);
    /// Sends the trace to `output`, which is called under the library's locks and given bodies as setBody
    /// makes them; null means standard error.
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
