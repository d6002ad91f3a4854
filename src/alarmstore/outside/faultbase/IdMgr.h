#pragma once

#include <memory>

#include "alarmstore/outside/Export.h"

namespace Kofafm {

namespace db {
class Connection;
}

enum class IdType { ListId = 1, PreLogId = 2, LogId = 4 };

/// Hands out ids, from 1 up, and none twice, even after a kill. Thread-safe.
///
/// Ids come from ranges that a thread of its own reserves in the database well ahead, so that intake never
/// waits for the database. Should a range run out before its renewal is stored, allocation fails at once.
class ALARMSTORE_PLATFORM_API FMIdMgr {
public:
    static FMIdMgr* instance();

    /// FM_INVALID_ID when there is none.
    long allocateId(IdType type);

    /// `count` consecutive ids, `first` to `last` inclusive. FM_FAIL leaves both as they were.
    long allocateIds(IdType type, long count, long& first, long& last);

private:
    friend class Platform;
    class Ranges;

    FMIdMgr();
    ~FMIdMgr();

    /// Reserves the first ranges and starts the thread. Throws SAException.
    void start(db::Connection& connection);
    /// Ends the thread and gives the unused ids back.
    void stop();

    const std::unique_ptr<Ranges> m_ranges;
};

}  // namespace Kofafm
