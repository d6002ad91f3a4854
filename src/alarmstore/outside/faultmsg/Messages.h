#pragma once

namespace Kofafm {

/// What a message says about the alarms that it carries.
enum class PostProcess : unsigned {
    Reported = 0,  ///< Taken in, or reported again; sub-type and event flag of each record say more.
    Acknowledged = 1,
    Unacknowledged = 2,
    Cleared = 3,  ///< Cleared by an operator or by the library, not by a clear from the element.
    AttributesChanged = 5,
    Resynchronised = 6,  ///< Renamed, or different from what the statistics hold.
    Vanished = 7,        ///< The statistics hold a list that memory does not.
    Deleted = 9,
    SeverityChanged = 15,
    UnmatchedClear = 0x10,
    DroppedClears = 0x11,
    LongLasting = 18,
};

/// Brackets around the messages of a pruning run and of an expiry pass.
enum class Notification : unsigned {
    PruningBegins = 12,
    ExpiryBegins = 36,
    ExpiryEnds = 37,
    PruningEnds = 61,
};

enum class AuditOperation : long { Expiry = 20013, Pruning = 20019 };

struct AuditRecord {
    long result;
    long done;
    long failed;
    AuditOperation operation;
    long limit;

    bool operator==(const AuditRecord&) const = default;
};

/// Travels with each message for platforms that give it a meaning; the library always passes 0.
struct CurAlmLogOpFlag {
    long value = 0;
};

}  // namespace Kofafm
