#include "alarmstore/outside/tracelib/Trace.h"

#include <fmt/args.h>
#include <fmt/printf.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <algorithm>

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

bool isPlain(char byte) {
    return byte >= ' ' && byte <= '~' && byte != '\\';
}

/// The length of the well-formed UTF-8 sequence of a printable character that `text` begins with; 0 when it
/// begins with none. Overlong forms, surrogates and the C1 controls are not printable characters.
std::size_t printableSequence(std::string_view text) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        low = lead == 0xC2 ? 0xA0 : low;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    }
    if (length == 0 || text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t at = 2; at < length; ++at) {
        if (byte(at) < 0x80 || byte(at) > 0xBF) {
            return 0;
        }
    }
    return length;
}

/// Hands each value to `use` as it may stand in a line. Most texts are plain and pass without a copy.
template <class Use>
void forEachShown(std::span<const TraceValue> values, Use use) {
    for (const TraceValue& value : values) {
        const auto* text = std::get_if<std::string_view>(&value.value);
        if (text != nullptr && !std::ranges::all_of(*text, isPlain)) {
            use(TraceClient::escaped(*text));
        } else {
            std::visit(use, value.value);
        }
    }
}

/// Keeps the values, which may be all that is left of an alarm.
std::string badFormatBody(const char* format, std::span<const TraceValue> values) {
    std::string body = fmt::format("{}{}", TraceClient::kBadFormat, format);
    forEachShown(values, [&](const auto& shown) { body += fmt::format(" [{}]", shown); });
    return body;
}

}  // namespace

std::atomic<TraceLevel> TraceClient::s_lowestLevel = TraceLevel::Warning;

TraceBody TraceClient::setBody(const char* format, std::span<const TraceValue> values) {
    // fmt would silently leave surplus values out.
    if (countPlaceholders(format) != values.size()) {
        return TraceBody(badFormatBody(format, values));
    }
    // The store copies an escaped text and refers to a plain one.
    fmt::dynamic_format_arg_store<fmt::printf_context> arguments;
    forEachShown(values, [&](const auto& shown) { arguments.push_back(shown); });
    try {
        return TraceBody(fmt::vsprintf(fmt::string_view(format), fmt::printf_args(arguments)));
    } catch (const fmt::format_error&) {
        return TraceBody(badFormatBody(format, values));
    }
}

std::string TraceClient::escaped(std::string_view text) {
    std::string shown;
    shown.reserve(text.size() + 16);
    while (!text.empty()) {
        std::size_t taken = 1;
        if (isPlain(text.front())) {
            shown += text.front();
        } else if (text.front() == '\n') {
            shown += "\\n";
        } else if (text.front() == '\r') {
            shown += "\\r";
        } else if (text.front() == '\t') {
            shown += "\\t";
        } else if (text.front() == '\\') {
            shown += "\\\\";
        } else if (const std::size_t length = printableSequence(text); length > 0) {
            shown += text.substr(0, taken = length);
        } else {
            shown += fmt::format("\\x{:02x}", static_cast<unsigned char>(text.front()));
        }
        text.remove_prefix(taken);
    }
    return shown;
}

void TraceClient::trace(TraceLevel level, TraceModule module, const TraceBody& body) {
    auto& destination = immortal<Destination>();
    const MutexGuard guard(destination.mutex);
    destination.output(level, module, body.text());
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
