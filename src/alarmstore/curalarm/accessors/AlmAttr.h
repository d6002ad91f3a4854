#pragma once

#include <memory>

#include "alarmstore/outside/Export.h"
#include "alarmstore/outside/almrecs/AlmRecord.h"

namespace Kofafm {

/// Reads and writes one field of any record, as an integer or as a text.
///
/// An accessor keeps nothing of the records, so threads may share it; a record is guarded by whoever keeps
/// it.
class ALARMSTORE_API AlmAttr {
public:
    // The types of a field.
    static constexpr char kInteger = 1;
    static constexpr char kString = 2;

    explicit AlmAttr(char type) : m_type(type) {}
    virtual ~AlmAttr() = default;

    virtual long getIntValue(const AlmRecord_t& alarm) const = 0;
    /// Null for an integer field. The text is good until the record is next changed.
    virtual const char* getStrValue(const AlmRecord_t& alarm) const = 0;
    virtual void setIntValue(AlmRecord_t& alarm, long value) const = 0;
    /// A null text counts as the empty one.
    virtual void setStrValue(AlmRecord_t& alarm, const char* text) const = 0;

    virtual void setType(char type) { m_type = type; }
    virtual char getType() const { return m_type; }

    /// Another accessor of the same field.
    virtual std::unique_ptr<AlmAttr> copy() const = 0;

protected:
    static const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

private:
    char m_type;
};

/// An integer field. A text is written as the number that it starts with, or as 0.
class ALARMSTORE_API AlmIntAttr : public AlmAttr {
public:
    AlmIntAttr() : AlmAttr(kInteger) {}

    const char* getStrValue(const AlmRecord_t& alarm) const override;
    void setStrValue(AlmRecord_t& alarm, const char* text) const override;
};

/// A text field. It reads as the number that it starts with, or as 0, and takes a number in decimal.
class ALARMSTORE_API AlmStrAttr : public AlmAttr {
public:
    AlmStrAttr() : AlmAttr(kString) {}

    long getIntValue(const AlmRecord_t& alarm) const override;
    void setIntValue(AlmRecord_t& alarm, long value) const override;
};

}  // namespace Kofafm
