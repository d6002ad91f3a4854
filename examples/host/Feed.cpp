/*
 * Turns tab-separated lines of text into alarm records and hands them to the service in the order
 * of the feed. playFeed takes lines from the reader as they come; parse makes a record of each,
 * and Player gathers the records into a batch. The batch goes out when it is full, before an
 * acknowledgement or a "store" line, and after each read. A line that breaks a rule throws
 * BadLine, which playFeed catches line by line, so it costs only itself.
 */
#include "Feed.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iostream>
#include <stdexcept>

#include "alarmstore/outside/faultbase/AlarmChecks.h"

namespace Kofafm::example {
namespace {

constexpr std::size_t kBatchSize = 1000;
/// A file that is no feed at all would bury the terminal in bad lines.
constexpr long kShownBadLines = 10;
/// Some editors begin a UTF-8 file with it.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr long kOperator = 1;

/// Any type but the management system's own (Settings::omcNeType), whose alarms keep their severity.
constexpr long kElementType = 100;

// Only this type is caught in playFeed; any other exception ends the feed.
struct BadLine : std::runtime_error {
    using runtime_error::runtime_error;
};

// The order is that of the columns in a line, and FieldCount must stay last, since split and the
// array take their size from it.
enum Field { Kind, Time, Element, Object, AlarmId, Serial, Level, Location, FieldCount };
using Fields = std::array<std::string_view, FieldCount>;

Fields split(std::string_view line) {
    // Eight fields need exactly seven tabs, so a field without a value must still have its place.
    if (std::ranges::count(line, '\t') != FieldCount - 1) {
        throw BadLine("expected " + std::to_string(FieldCount) + " fields with tabs between them");
    }
    Fields fields;
    for (std::string_view& field : fields) {
        field = line.substr(0, line.find('\t'));
        // The last field has no tab after it, so size + 1 would run past the end. With "ab" left,
        // min(3, 2) removes just the 2 characters.
        line.remove_prefix(std::min(field.size() + 1, line.size()));
    }
    return fields;
}

long number(std::string_view text, const char* name) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that doesn't fit, so "12x" is caught by its end,
    // while an empty field or an overflow sets the error. "-5" parses, and falls to the last test.
    if (error != std::errc() || end != text.data() + text.size() || value < 0) {
        throw BadLine(std::string("the ") + name + " must be a whole number, 0 or more");
    }
    return value;
}

/// Stands for the kind "ack", which is an operator's action and no record.
constexpr signed char kAcknowledgement = 0;

signed char subType(std::string_view kind) {
    constexpr std::pair<std::string_view, signed char> kKinds[] = {{"fault", SubType::Fault},
                                                                   {"clear", SubType::Clear},
                                                                   {"change", SubType::Change},
                                                                   {"event", SubType::Event},
                                                                   {"ack", kAcknowledgement}};
    for (const auto& [name, value] : kKinds) {
        if (name == kind) {
            return value;
        }
    }
    throw BadLine("the kind must be fault, clear, change, ack or event");
}

/// Only faults and changes need a severity; other kinds may give 0.
signed char severity(std::string_view text, signed char kind) {
    const long value = number(text, "severity");
    if (value > Severity::Warning || (value == 0 && (kind == SubType::Fault || kind == SubType::Change))) {
        throw BadLine("the severity must be 1 (critical) to 4 (warning)");
    }
    return static_cast<signed char>(value);
}

// Acknowledgements pass through here too, so their unused fields must be valid as well.
AlmRecord_t parse(std::string_view line) {
    const Fields fields = split(line);
    AlmRecord_t record;
    record.Cat = subType(fields[Kind]);
    record.setOccurUtcTime(number(fields[Time], "time"));
    record.setOccurNeTime(record.getOccurUtcTime());
    record.NEFDNId = fields[Element];
    record.NEType = kElementType;
    record.FDNId = fields[Object];
    record.Id = number(fields[AlarmId], "alarm id");
    record.DevCsn = number(fields[Serial], "serial number");
    // A serial number of 0 selects the strategy Ip, any other Default.
    record.setClearMatchStrategy(record.DevCsn == 0 ? MatchStrategy::Ip : MatchStrategy::Default);
    record.AlmLevel = severity(fields[Level], record.Cat);
    record.ExtendInfo = fields[Location];
    if (!CAlmValidCheck::isAlmValid(record)) {
        throw BadLine("an FDN is empty, too long or not UTF-8");
    }
    return record;
}

class Player {
public:
    explicit Player(AlarmService& service) : m_service(service) {}

    /// Throws BadLine.
    void play(std::string_view line, long lineNumber) {
        // Must come before parse, which would refuse the line for its missing tabs.
        if (line == "store") {
            store(lineNumber);
        } else if (AlmRecord_t record = parse(line); record.Cat == kAcknowledgement) {
            // Up to 999 earlier records may still be waiting, and the acknowledgement must not
            // overtake them.
            flush();
            m_service.acknowledge(record.FDNId, kOperator, record.getOccurUtcTime());
        } else {
            m_batch.push_back(makeAlarm(std::move(record)));
            if (m_batch.size() == kBatchSize) {
                flush();
            }
        }
    }

    void flush() {
        m_service.take(m_batch);
        // take may leave records in the batch, which would otherwise go in again with the next
        // one.
        m_batch.clear();
        m_service.keepUp();
    }

private:
    void store(long lineNumber) {
        flush();
        // After a loss no drain can succeed, so none is tried.
        if (!m_service.hasLostData() && m_service.drain()) {
            // endl flushes, so whoever waits on a pipe for this line gets it at once.
            std::cout << "stored " << lineNumber << std::endl;
        } else {
            std::cerr << "line " << lineNumber << ": not everything before it could be stored\n";
        }
    }

    AlarmService& m_service;
    AlarmHandles m_batch;
};

}  // namespace

bool playFeed(LineReader& feed, AlarmService& service) {
    Player player(service);
    long lineNumber = 0;
    long badLines = 0;
    while (!feed.atEnd()) {
        for (std::string_view line : feed.read()) {
            // Blank lines and remarks count too, so the numbers reported match the input.
            if (++lineNumber == 1 && line.starts_with(kByteOrderMark)) {
                line.remove_prefix(kByteOrderMark.size());
            }
            try {
                if (!line.empty() && !line.starts_with('#')) {
                    player.play(line, lineNumber);
                }
            } catch (const BadLine& bad) {
                if (++badLines <= kShownBadLines) {
                    std::cerr << "line " << lineNumber << ": " << bad.what() << '\n';
                }
            }
        }
        player.flush();  // the next lines may be long in coming
    }
    // With 13 bad lines, ten were shown and this reports 3 more.
    if (badLines > kShownBadLines) {
        const long more = badLines - kShownBadLines;
        std::cerr << more << (more == 1 ? " more line was refused\n" : " more lines were refused\n");
    }
    if (feed.wasCutShort()) {
        std::cerr << "stopped by a signal after line " << lineNumber << '\n';
        return false;
    }
    return badLines == 0;
}

}  // namespace Kofafm::example
