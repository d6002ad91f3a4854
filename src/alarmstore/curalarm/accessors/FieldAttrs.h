#pragma once

#include <type_traits>

#include "alarmstore/curalarm/accessors/AlmAttr.h"

/// The accessors of the record's fields.
namespace Kofafm {

/// A field of one byte is signed, and keeps the low 8 bits of what it is given.
template <auto Field>
class IntFieldAttr : public AlmIntAttr {
public:
    long getIntValue(const AlmRecord_t& alarm) const override { return alarm.*Field; }
    void setIntValue(AlmRecord_t& alarm, long value) const override {
        alarm.*Field = static_cast<std::remove_reference_t<decltype(alarm.*Field)>>(value);
    }
    std::unique_ptr<AlmAttr> copy() const override { return std::make_unique<IntFieldAttr>(*this); }
};

template <std::string AlmRecord_t::*Field>
class StrFieldAttr : public AlmStrAttr {
public:
    const char* getStrValue(const AlmRecord_t& alarm) const override { return (alarm.*Field).c_str(); }
    void setStrValue(AlmRecord_t& alarm, const char* text) const override { alarm.*Field = orEmpty(text); }
    std::unique_ptr<AlmAttr> copy() const override { return std::make_unique<StrFieldAttr>(*this); }
};

using AlarmCsnAttr = IntFieldAttr<&AlmRecord_t::Csn>;
using AlarmCategoryAttr = IntFieldAttr<&AlmRecord_t::Cat>;
using AlarmNETypeAttr = IntFieldAttr<&AlmRecord_t::NEType>;
using AlarmDevCsnAttr = IntFieldAttr<&AlmRecord_t::DevCsn>;
using AlarmIdAttr = IntFieldAttr<&AlmRecord_t::Id>;
using AlarmTypeAttr = IntFieldAttr<&AlmRecord_t::Type>;
using AlarmAlmLevelAttr = IntFieldAttr<&AlmRecord_t::AlmLevel>;
using AlarmIsClearedAttr = IntFieldAttr<&AlmRecord_t::IsCleared>;
using AlarmIsConfirmedAttr = IntFieldAttr<&AlmRecord_t::IsConfirmed>;
using AlarmOperatorAttr = IntFieldAttr<&AlmRecord_t::Operator>;
using AlarmClearOperatorAttr = IntFieldAttr<&AlmRecord_t::ClearOperator>;
using AlarmLinkTypeAttr = IntFieldAttr<&AlmRecord_t::LinkType>;
using ReasonIdAttr = IntFieldAttr<&AlmRecord_t::ReasonID>;
using AlarmExtendInfoAttr = StrFieldAttr<&AlmRecord_t::ExtendInfo>;
using FdnAttr = StrFieldAttr<&AlmRecord_t::FDNId>;
using LinkFdnAttr = StrFieldAttr<&AlmRecord_t::LinkFDNId>;
using NeFdnAttr = StrFieldAttr<&AlmRecord_t::NEFDNId>;

/// `para1` to `para10`, by the indices 0 to 9. With any other index it reads 0 and writes nothing.
class ALARMSTORE_API AlarmparasAttr : public AlmIntAttr {
public:
    static constexpr long kCount = 10;

    explicit AlarmparasAttr(long index = 0);

    long getIntValue(const AlmRecord_t& alarm) const override;
    void setIntValue(AlmRecord_t& alarm, long value) const override;
    std::unique_ptr<AlmAttr> copy() const override;

private:
    long AlmRecord_t::*m_field;
};

/// An integer extension parameter; one that was never set reads as 0.
class ALARMSTORE_API IntExtParamAttr : public AlmIntAttr {
public:
    IntExtParamAttr() = default;
    IntExtParamAttr(long first, long second);

    long getIntValue(const AlmRecord_t& alarm) const override;
    void setIntValue(AlmRecord_t& alarm, long value) const override;
    std::unique_ptr<AlmAttr> copy() const override;

private:
    ExtIndex m_index{};
};

/// A text extension parameter; one that was never set reads as the empty text.
class ALARMSTORE_API StrExtParamAttr : public AlmStrAttr {
public:
    StrExtParamAttr() = default;
    StrExtParamAttr(long first, long second);

    const char* getStrValue(const AlmRecord_t& alarm) const override;
    void setStrValue(AlmRecord_t& alarm, const char* text) const override;
    std::unique_ptr<AlmAttr> copy() const override;

private:
    ExtIndex m_index{};
};

}  // namespace Kofafm
