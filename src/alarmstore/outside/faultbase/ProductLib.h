#pragma once

#include <memory>

#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/almrecs/AlmRecord.h"

namespace Kofafm {

/// A product's own adaptation of alarms for the northbound side.
class ALARMSTORE_PLATFORM_API ProductAlarmTransfer {
public:
    static constexpr int kNorthbound = 1;

    virtual ~ProductAlarmTransfer() = default;

    /// Adapts the record in place; 0 means success.
    virtual int transferAlarm(AlmRecord_t& alarm, int direction) = 0;
};

/// Holds a product library's object, if one is loaded.
template <class Library>
class ProductLibManager {
public:
    explicit ProductLibManager(std::unique_ptr<Library> library = nullptr) : m_library(std::move(library)) {}

    Library* getProductLib() const { return m_library.get(); }

private:
    std::unique_ptr<Library> m_library;
};

/// Null unless the host sets it, before the first export.
ALARMSTORE_PLATFORM_API extern ProductLibManager<ProductAlarmTransfer>* g_almTransferLibManager;

}  // namespace Kofafm
