#include "alarmstore/outside/tracelib/Trace.h"

#include <fmt/args.h>
#include <fmt/printf.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "alarmstore/common/StatusCodes.h"
#include "alarmstore/outside/sysutil/Immortal.h"
#include "alarmstore/outside/sysutil/Locks.h"

namespace Kofafm {
namespace {

constexpr std::size_t kBytesPerFile = 64 * 1024 * 1024;
constexpr std::size_t kOlderFilesKept = 9;

spdlog::level::level_enum spdlogLevel(TraceLevel level) {
    switch (level) {
        case TraceLevel::Detail:
            return spdlog::level::debug;
        case TraceLevel::Progress:
            return spdlog::level::info;
        case TraceLevel::Warning:
            return spdlog::level::warn;
        case TraceLevel::Failure:
            break;
    }
    return spdlog::level::err;
}

TraceClient::Output outputTo(spdlog::sink_ptr sink) {
    auto logger = std::make_shared<spdlog::logger>("alarmstore", std::move(sink));
    logger->set_pattern("%Y-%m-%dT%H:%M:%S.%eZ %t %l %v", spdlog::pattern_time_type::utc);
    logger->set_level(spdlog::level::trace);
    // The discard log is the last copy of what it holds, so no line waits in a buffer for a kill.
    logger->flush_on(spdlog::level::trace);
    return [logger](TraceLevel level, TraceModule module, std::string_view body) {
        logger->log(spdlogLevel(level), "[{}] {}", static_cast<int>(module), body);
    };
}

TraceClient::Output standardError() {
    return outputTo(std::make_shared<spdlog::sinks::stderr_sink_st>());
}

struct Destination {
    /// Held while a line is written, so that an output that was replaced is never called again.
    ACE_Thread_Mutex mutex;
    TraceClient::Output output = standardError();
};

std::size_t countPlaceholders(std::string_view format) {
    std::size_t count = 0;
    for (auto at = format.find('%'); at != std::string_view::npos; at = format.find('%', at + 2)) {
        count += format.substr(at).starts_with("%%") ? 0 : 1;
    }
    return count;
}

/// Keeps the values, which may be all that is left of an alarm.
std::string badFormatBody(const char* format, std::initializer_list<TraceValue> values) {
    std::string body = fmt::format("{}{}", TraceClient::kBadFormat, format);
    for (const TraceValue& value : values) {
        std::visit([&](auto plain) { body += fmt::format(" [{}]", plain); }, value.value);
    }
    return body;
}

}  // namespace

std::atomic<TraceLevel> TraceClient::s_lowestLevel = TraceLevel::Warning;

std::string TraceClient::setBody(const char* format, std::initializer_list<TraceValue> values) {
    // fmt would silently leave surplus values out.
    if (countPlaceholders(format) != values.size()) {
        return badFormatBody(format, values);
    }
    fmt::dynamic_format_arg_store<fmt::printf_context> arguments;
    for (const TraceValue& value : values) {
        std::visit([&](auto plain) { arguments.push_back(plain); }, value.value);
    }
    try {
        return fmt::vsprintf(fmt::string_view(format), fmt::printf_args(arguments));
    } catch (const fmt::format_error&) {
        return badFormatBody(format, values);
    }
}

void TraceClient::trace(TraceLevel level, TraceModule module, std::string_view body) {
    auto& destination = immortal<Destination>();
    const MutexGuard guard(destination.mutex);
    destination.output(level, module, body);
}

void TraceClient::setLowestLevel(TraceLevel level) {
    s_lowestLevel = level;
}

long TraceClient::writeToFile(const std::string& path) {
    try {
        writeTo(outputTo(
            std::make_shared<spdlog::sinks::rotating_file_sink_st>(path, kBytesPerFile, kOlderFilesKept)));
        return FM_SUCCESS;
    } catch (const spdlog::spdlog_ex&) {
        return FM_OPEN_FILE_ERROR;
    }
}

void TraceClient::writeTo(Output output) {
    if (!output) {
        output = standardError();
    }
    auto& destination = immortal<Destination>();
    const MutexGuard guard(destination.mutex);
    destination.output.swap(output);
}

}  // namespace Kofafm
