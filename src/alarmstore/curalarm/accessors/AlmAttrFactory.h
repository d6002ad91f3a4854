#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "alarmstore/curalarm/accessors/AlmAttr.h"

namespace Kofafm {

/// The accessors of the alarm columns, by name. It owns them, and lends them for as long as it lives. Once it
/// is filled, any thread may look them up.
class ALARMSTORE_API AlmAttrFactory {
public:
    AlmAttrFactory() = default;
    AlmAttrFactory(const AlmAttrFactory&) = delete;
    AlmAttrFactory& operator=(const AlmAttrFactory&) = delete;

    /// Makes an accessor for each column of the field properties that is one field or one extension
    /// parameter. Always FM_SUCCESS.
    long initialize();

    /// The accessor of exactly this name, or null.
    AlmAttr* getAttr(const char* name) const;

    /// Appends the accessors of the names, in their order, passing over names without one.
    void getAlmAttrList(const std::vector<std::string>& names, std::vector<AlmAttr*>& attrs) const;

private:
    AlmAttr* find(std::string_view name) const;

    std::map<std::string, std::unique_ptr<AlmAttr>, std::less<>> m_attrs;
};

}  // namespace Kofafm
