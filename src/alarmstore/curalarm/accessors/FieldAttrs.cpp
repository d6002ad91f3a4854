#include "alarmstore/curalarm/accessors/FieldAttrs.h"

namespace Kofafm {
namespace {

constexpr long AlmRecord_t::*kParas[AlarmparasAttr::kCount] = {
    &AlmRecord_t::para1, &AlmRecord_t::para2, &AlmRecord_t::para3, &AlmRecord_t::para4, &AlmRecord_t::para5,
    &AlmRecord_t::para6, &AlmRecord_t::para7, &AlmRecord_t::para8, &AlmRecord_t::para9, &AlmRecord_t::para10,
};

ExtIndex indexOf(long first, long second) {
    return {static_cast<unsigned>(first), static_cast<unsigned>(second)};
}

}  // namespace

AlarmparasAttr::AlarmparasAttr(long index)
    : m_field(index >= 0 && index < kCount ? kParas[index] : nullptr) {}

long AlarmparasAttr::getIntValue(const AlmRecord_t& alarm) const {
    return m_field != nullptr ? alarm.*m_field : 0;
}

void AlarmparasAttr::setIntValue(AlmRecord_t& alarm, long value) const {
    if (m_field != nullptr) {
        alarm.*m_field = value;
    }
}

std::unique_ptr<AlmAttr> AlarmparasAttr::copy() const {
    return std::make_unique<AlarmparasAttr>(*this);
}

IntExtParamAttr::IntExtParamAttr(long first, long second) : m_index(indexOf(first, second)) {}

long IntExtParamAttr::getIntValue(const AlmRecord_t& alarm) const {
    return alarm.get(m_index);
}

void IntExtParamAttr::setIntValue(AlmRecord_t& alarm, long value) const {
    alarm.set(m_index, value);
}

std::unique_ptr<AlmAttr> IntExtParamAttr::copy() const {
    return std::make_unique<IntExtParamAttr>(*this);
}

StrExtParamAttr::StrExtParamAttr(long first, long second) : m_index(indexOf(first, second)) {}

const char* StrExtParamAttr::getStrValue(const AlmRecord_t& alarm) const {
    return alarm.strExtParams.getValue(m_index.first, m_index.second, "");
}

void StrExtParamAttr::setStrValue(AlmRecord_t& alarm, const char* text) const {
    alarm.set(m_index, orEmpty(text));
}

std::unique_ptr<AlmAttr> StrExtParamAttr::copy() const {
    return std::make_unique<StrExtParamAttr>(*this);
}

}  // namespace Kofafm
