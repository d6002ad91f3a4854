#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/almrecs/AlmRecord.h"

namespace Kofafm {

/// The columns that code names.
namespace Column {
inline constexpr char Csn[] = "Csn";
inline constexpr char ListId[] = "ListId";
inline constexpr char AlmLevel[] = "AlmLevel";
inline constexpr char NEType[] = "NEType";
inline constexpr char NEFDNId[] = "NEFDNId";
inline constexpr char FDNId[] = "FDNId";
inline constexpr char LinkFDNId[] = "LinkFDNId";
inline constexpr char LinkType[] = "LinkType";
inline constexpr char Id[] = "Id";
inline constexpr char DevCsn[] = "DevCsn";
inline constexpr char OccurTime[] = "OccurTime";
inline constexpr char OccurUtc[] = "OccurUtc";
inline constexpr char IsConfirmed[] = "IsConfirmed";
inline constexpr char Operator[] = "Operator";
inline constexpr char AckUtc[] = "AckUtc";
inline constexpr char AckDst[] = "AckDst";
inline constexpr char IsCleared[] = "IsCleared";
inline constexpr char ClearOperator[] = "ClearOperator";
inline constexpr char ClearTime[] = "ClearTime";
inline constexpr char ClearUtc[] = "ClearUtc";
inline constexpr char ClearDst[] = "ClearDst";
inline constexpr char AlarmClearType[] = "AlarmClearType";
inline constexpr char AlarmClearCategory[] = "AlarmClearCategory";
inline constexpr char ExtendInfo[] = "ExtendInfo";
inline constexpr char AppendInfo[] = "AppendInfo";
inline constexpr char DevRootID[] = "DevRootID";
inline constexpr char ClearProcessed[] = "para2";
inline constexpr char Flags[] = "para8";
}  // namespace Column

enum class FieldType : long {
    Byte = 1,
    Number = 2,
    Text = 3,
    Fdn = 4,  ///< Text in the record; in the table, its number in the FDN directory.
    IntExtension = 6,
    StrExtension = 7,
    PackedIntExtensions = 8,  ///< All integer parameters without a column of their own, as one text.
    PackedStrExtensions = 9,  ///< The same for the text parameters.
};

/// One column of the alarm tables, and where its value lies in a record.
struct QZFMAlarmFieldProp {
    const char* dbName;
    FieldType dataType;
    /// False for what an attribute change must leave alone: the ids that alarms are filed under, and the
    /// packed parameters.
    bool isChangeable = true;

    // The one that suits the data type is set.
    signed char AlmRecord_t::*byteField = nullptr;
    long AlmRecord_t::*numberField = nullptr;
    std::string AlmRecord_t::*textField = nullptr;
    ExtIndex extensionIndex{};

    const char* getDbName() const { return dbName; }
    bool isExtension() const {
        return dataType == FieldType::IntExtension || dataType == FieldType::StrExtension;
    }
};

/// The one table of columns that drives the schema, the inserter, the reader and the accessors.
class ALARMSTORE_PLATFORM_API QZFMAlarmFieldPropManager {
public:
    using Iterator = std::vector<const QZFMAlarmFieldProp*>::const_iterator;

    static const QZFMAlarmFieldPropManager* instance();

    /// In column order, `Csn` first.
    Iterator begin() const { return m_properties.begin(); }
    Iterator end() const { return m_properties.end(); }

    /// The column of exactly this name, or null.
    const QZFMAlarmFieldProp* find(std::string_view dbName) const;

private:
    QZFMAlarmFieldPropManager();

    std::vector<const QZFMAlarmFieldProp*> m_properties;
};

/// The definition of one log table, from which CFMDBUtil::createAlarmTable makes it.
struct QZFMAlarmFieldLog {
    std::string tableName;
    const QZFMAlarmFieldPropManager* columns;
};

class ALARMSTORE_PLATFORM_API QZFMAlarmFieldPropManagerFactory {
public:
    /// The definition of the tables of a log family, named by its layout table; null for an unknown family.
    static std::unique_ptr<QZFMAlarmFieldLog> getConcreteAlarmFieldLog(const std::string& family);
};

}  // namespace Kofafm
