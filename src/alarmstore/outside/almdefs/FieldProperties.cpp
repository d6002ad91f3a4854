/*
 * Lists the columns of the alarm tables and ties each to the place of its value in an AlmRecord_t.
 * Small constexpr helpers build the entries, and the data type they set tells which member of the
 * entry is valid. The manager holds pointers to these constant entries, in table order, and
 * answers lookups by name. The factory hands the same column list to the definitions of both log
 * families.
 */
#include "alarmstore/outside/almdefs/FieldProperties.h"

#include <algorithm>

#include "alarmstore/outside/alarmsql/TableNames.h"

namespace Kofafm {
namespace {

using Property = QZFMAlarmFieldProp;

// The pointers that a helper does not name keep their null default, so code must look at dataType
// before it uses one.
constexpr Property byte(const char* name, signed char AlmRecord_t::*field) {
    return {.dbName = name, .dataType = FieldType::Byte, .byteField = field};
}

constexpr Property number(const char* name, long AlmRecord_t::*field) {
    return {.dbName = name, .dataType = FieldType::Number, .numberField = field};
}

// The overload is chosen by the second argument: a member pointer gives a Number column, an
// ExtIndex gives an IntExtension column, whose value lies among the record's integer parameters.
constexpr Property number(const char* name, ExtIndex index) {
    return {.dbName = name, .dataType = FieldType::IntExtension, .extensionIndex = index};
}

constexpr Property text(const char* name, std::string AlmRecord_t::*field) {
    return {.dbName = name, .dataType = FieldType::Text, .textField = field};
}

constexpr Property text(const char* name, ExtIndex index) {
    return {.dbName = name, .dataType = FieldType::StrExtension, .extensionIndex = index};
}

// Uses textField just as text() does; only the data type tells that the table stores a directory
// number in place of the text.
constexpr Property fdn(const char* name, std::string AlmRecord_t::*field) {
    return {.dbName = name, .dataType = FieldType::Fdn, .textField = field};
}

// Works on its own copy and returns it, so it can wrap any entry while the table is still built at
// compile time.
constexpr Property unchangeable(Property property) {
    property.isChangeable = false;
    return property;
}

// The order here is the order in which the manager lists the columns, so Csn must stay first.
// Names must be unique, as find stops at the first match. An entry with an extension index has a
// column of its own; parameters without one go into the two packed columns at the end.
constexpr Property kProperties[] = {
    unchangeable(number(Column::Csn, &AlmRecord_t::Csn)),
    unchangeable(number(Column::ListId, ExtParam::ListId)),
    number("PreLogId", ExtParam::PreLogId),
    number("RelatedLogId", ExtParam::RelatedLogId),
    byte("Cat", &AlmRecord_t::Cat),
    byte("Type", &AlmRecord_t::Type),
    byte(Column::AlmLevel, &AlmRecord_t::AlmLevel),
    number(Column::Id, &AlmRecord_t::Id),
    number(Column::DevCsn, &AlmRecord_t::DevCsn),
    number(Column::NEType, &AlmRecord_t::NEType),
    fdn(Column::NEFDNId, &AlmRecord_t::NEFDNId),
    fdn(Column::FDNId, &AlmRecord_t::FDNId),
    fdn(Column::LinkFDNId, &AlmRecord_t::LinkFDNId),
    number(Column::LinkType, &AlmRecord_t::LinkType),
    number("ReasonID", &AlmRecord_t::ReasonID),
    number(Column::OccurTime, ExtParam::OccurNeTime),
    number(Column::OccurUtc, ExtParam::OccurUtcTime),
    number("OccurDst", ExtParam::OccurDst),
    byte(Column::IsConfirmed, &AlmRecord_t::IsConfirmed),
    number(Column::Operator, &AlmRecord_t::Operator),
    number(Column::AckUtc, ExtParam::AckUtcTime),
    number(Column::AckDst, ExtParam::AckDst),
    byte(Column::IsCleared, &AlmRecord_t::IsCleared),
    number(Column::ClearOperator, &AlmRecord_t::ClearOperator),
    number(Column::ClearTime, ExtParam::ClearNeTime),
    number(Column::ClearUtc, ExtParam::ClearUtcTime),
    number(Column::ClearDst, ExtParam::ClearDst),
    number(Column::AlarmClearType, ExtParam::ClearType),
    number(Column::AlarmClearCategory, ExtParam::ClearCategory),
    number("MatchStrategy", ExtParam::MatchStrategy),
    number("SpecialStatus", ExtParam::SpecialStatus),
    number("para1", &AlmRecord_t::para1),
    number(Column::ClearProcessed, &AlmRecord_t::para2),
    number("para3", &AlmRecord_t::para3),
    number("para4", &AlmRecord_t::para4),
    number("para5", &AlmRecord_t::para5),
    number("para6", &AlmRecord_t::para6),
    number("para7", &AlmRecord_t::para7),
    number(Column::Flags, &AlmRecord_t::para8),
    number("para9", &AlmRecord_t::para9),
    number("para10", &AlmRecord_t::para10),
    text(Column::ExtendInfo, &AlmRecord_t::ExtendInfo),
    text(Column::AppendInfo, ExtText::AdditionalText),
    text(Column::DevRootID, ExtText::DevRootId),
    text("RootId", ExtText::RootId),
    unchangeable({"IntExtParams", FieldType::PackedIntExtensions}),
    unchangeable({"StrExtParams", FieldType::PackedStrExtensions}),
};

}  // namespace

// The entries have static storage, so the pointers stay valid for the whole run and nobody has to
// free them.
QZFMAlarmFieldPropManager::QZFMAlarmFieldPropManager() {
    for (const Property& property : kProperties) {
        m_properties.push_back(&property);
    }
}

const QZFMAlarmFieldPropManager* QZFMAlarmFieldPropManager::instance() {
    // Built at the first call, which the language makes thread-safe, and constant from then on, so
    // readers need no lock.
    static const QZFMAlarmFieldPropManager manager;
    return &manager;
}

const QZFMAlarmFieldProp* QZFMAlarmFieldPropManager::find(std::string_view dbName) const {
    // Compares the characters, not the pointers, and respects case: "Csn" is found, "csn" gives
    // null.
    const auto found = std::ranges::find(m_properties, dbName, &Property::dbName);
    return found != m_properties.end() ? *found : nullptr;
}

std::unique_ptr<QZFMAlarmFieldLog> QZFMAlarmFieldPropManagerFactory::getConcreteAlarmFieldLog(
    const std::string& family) {
    // Only the layout names themselves count as families: "tbl_alm_log" is accepted, while
    // "tbl_alm_log_1" gives null.
    if (family != Table::AlarmLog && family != Table::EventLog) {
        return nullptr;
    }
    // The caller owns the definition but not its columns, which belong to the shared manager. The
    // table name starts out as that of the family's layout table.
    return std::make_unique<QZFMAlarmFieldLog>(family, QZFMAlarmFieldPropManager::instance());
}

}  // namespace Kofafm
