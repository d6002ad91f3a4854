#pragma once

namespace Kofafm {

/// All that tells the alarm log from the event log in the operations that they share.
struct LogFamily {
    int registryType;       ///< A LogType.
    long managerType;       ///< The managers' own number for the log.
    const char* layout;     ///< The layout table, whose name is the prefix of the others.
    bool hasCurrentAlarms;  ///< Whether the current-alarm table holds records of this log too.

    // The trace texts of each operation. `unusable` is for a manager without its strategy, and `noTable` for
    // a family without tables.
    struct {
        const char* failed;
    } init;
    struct {
        const char* unusable;
        const char* badTimeType;
    } tableInfos;
    struct {
        const char* scope;
        const char* unusable;
    } almTime;
    struct {
        const char* scope;
        const char* unusable;
        const char* begins;
        const char* noTable;
        const char* tableDone;
        const char* tableFailed;
        const char* filterScope;
    } location;
    struct {
        const char* noLink;
        const char* unusable;
        const char* noTable;
        const char* tableFailed;
    } deleteLink;
    struct {
        const char* unusable;
        const char* noTable;
        const char* tableDone;
        const char* done;
    } deleteObject;
    struct {
        const char* unusable;
        const char* noTable;
        const char* failed;
    } modifyIdentifier;
    struct FdnUpdate {
        const char* scope;
        const char* unusable;
        const char* noTable;
        const char* failed;
    } updateNefdn, updateFdnId;
};

}  // namespace Kofafm
