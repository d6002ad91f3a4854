#include "alarmstore/curalarm/accessors/AlmAttrFactory.h"

#include "alarmstore/common/StatusCodes.h"
#include "alarmstore/curalarm/accessors/FieldAttrs.h"
#include "alarmstore/outside/almdefs/FieldProperties.h"
#include "alarmstore/outside/sysutil/Text.h"
#include "alarmstore/outside/tracelib/Trace.h"

namespace Kofafm {
namespace {

template <class Attr>
std::unique_ptr<AlmAttr> make() {
    return std::make_unique<Attr>();
}

constexpr std::pair<std::string_view, std::unique_ptr<AlmAttr> (*)()> kFields[] = {
    {Column::Csn, make<AlarmCsnAttr>},
    {"Cat", make<AlarmCategoryAttr>},
    {Column::NEType, make<AlarmNETypeAttr>},
    {Column::DevCsn, make<AlarmDevCsnAttr>},
    {Column::Id, make<AlarmIdAttr>},
    {"Type", make<AlarmTypeAttr>},
    {Column::AlmLevel, make<AlarmAlmLevelAttr>},
    {Column::IsCleared, make<AlarmIsClearedAttr>},
    {Column::IsConfirmed, make<AlarmIsConfirmedAttr>},
    {Column::Operator, make<AlarmOperatorAttr>},
    {Column::ClearOperator, make<AlarmClearOperatorAttr>},
    {Column::ExtendInfo, make<AlarmExtendInfoAttr>},
    {Column::LinkType, make<AlarmLinkTypeAttr>},
    {Column::FDNId, make<FdnAttr>},
    {Column::LinkFDNId, make<LinkFdnAttr>},
    {Column::NEFDNId, make<NeFdnAttr>},
    {"ReasonID", make<ReasonIdAttr>},
};

/// Null for a column that has no accessor.
std::unique_ptr<AlmAttr> makeAccessor(const QZFMAlarmFieldProp& column) {
    for (const auto& [name, makeField] : kFields) {
        if (name == column.getDbName()) {
            return makeField();
        }
    }
    for (long index = 0; index < AlarmparasAttr::kCount; ++index) {
        if ("para" + LongToString(index + 1) == column.getDbName()) {
            return std::make_unique<AlarmparasAttr>(index);
        }
    }
    if (!column.isExtension()) {
        return nullptr;
    }
    const auto [first, second] = column.extensionIndex;
    if (column.dataType == FieldType::IntExtension) {
        return std::make_unique<IntExtParamAttr>(first, second);
    }
    return std::make_unique<StrExtParamAttr>(first, second);
}

}  // namespace

long AlmAttrFactory::initialize() {
    for (const QZFMAlarmFieldProp* column : *QZFMAlarmFieldPropManager::instance()) {
        const char* name = column->getDbName();
        if (m_attrs.contains(name)) {
            FM_TRACE(Progress, "AlmAttrFactory::initialize>> repeat name(%s) and be filted.", name);
        } else if (auto attr = makeAccessor(*column)) {
            m_attrs.emplace(name, std::move(attr));
        }
    }
    return FM_SUCCESS;
}

AlmAttr* AlmAttrFactory::getAttr(const char* name) const {
    return name != nullptr ? find(name) : nullptr;
}

void AlmAttrFactory::getAlmAttrList(const std::vector<std::string>& names,
                                    std::vector<AlmAttr*>& attrs) const {
    for (const std::string& name : names) {
        if (AlmAttr* attr = find(name)) {
            attrs.push_back(attr);
        }
    }
}

AlmAttr* AlmAttrFactory::find(std::string_view name) const {
    const auto found = m_attrs.find(name);
    return found != m_attrs.end() ? found->second.get() : nullptr;
}

}  // namespace Kofafm
