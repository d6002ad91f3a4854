/*
 * Keeps one Settings object under a mutex and hands out copies of it or of single members. The
 * getters go through valueOf(), apart from the separator, which has an atomic copy that set()
 * renews. Two getters in a row may see different settings if set() runs between them; get() gives
 * one consistent state.
 */
#include "alarmstore/outside/faultbase/Settings.h"

#include "alarmstore/common/StatusCodes.h"
#include "alarmstore/outside/sysutil/Immortal.h"
#include "alarmstore/outside/sysutil/Text.h"

namespace Kofafm {

// The result is copied before the guard is released, so even a list stays whole while another
// thread calls set().
template <class T>
T CKofaSettingOP::valueOf(T Settings::*setting) const {
    const MutexGuard guard(m_mutex);
    return m_settings.*setting;
}

template <class T>
long CKofaSettingOP::fetch(T Settings::*setting, T& value) const {
    value = valueOf(setting);
    return FM_SUCCESS;
}

CKofaSettingOP* CKofaSettingOP::instance() {
    return &immortal<CKofaSettingOP>();
}

Settings CKofaSettingOP::get() const {
    const MutexGuard guard(m_mutex);
    return m_settings;
}

void CKofaSettingOP::set(Settings settings) {
    const MutexGuard guard(m_mutex);
    m_settings = std::move(settings);
    // Written under the mutex, so that after two competing calls of set() the copy still agrees
    // with the settings that won.
    m_fdnSeparator = m_settings.fdnSeparator;
}

long CKofaSettingOP::getCurAlmMaxRecordNum(long& count) const {
    return fetch(&Settings::maxCurrentAlarms, count);
}

long CKofaSettingOP::getLogTableMaxRecordNum(long& count) const {
    return fetch(&Settings::recordsPerLogTable, count);
}

long CKofaSettingOP::getAlmListExpireTime(long& hours) const {
    return fetch(&Settings::listExpiryHours, hours);
}

long CKofaSettingOP::getClrBufSize(long& count) const {
    return fetch(&Settings::clearBufferSize, count);
}

long CKofaSettingOP::getClrBufLiveTime(long& seconds) const {
    return fetch(&Settings::clearBufferLiveSeconds, seconds);
}

long CKofaSettingOP::getClrBufChkInter(long& seconds) const {
    return fetch(&Settings::clearBufferCheckSeconds, seconds);
}

long CKofaSettingOP::getClearAlmSynFlag(bool& on) const {
    return fetch(&Settings::sendDroppedClears, on);
}

long CKofaSettingOP::getOMCNeType(int& neType) const {
    return fetch(&Settings::omcNeType, neType);
}

bool CKofaSettingOP::getIsMergerAlmFlag() const {
    return valueOf(&Settings::mergeRepeatedFaults);
}

// May answer the old separator for a moment while set() is at work.
char CKofaSettingOP::getFDNSplitter() const {
    return m_fdnSeparator;
}

std::list<std::string> CKofaSettingOP::getGrantSelectUsers() const {
    return valueOf(&Settings::grantSelectUsers);
}

bool CKofaSettingOP::IsGlobalVersion() const {
    return valueOf(&Settings::convertNorthCharSet);
}

// Converts whatever the setting says; the caller has to ask IsGlobalVersion() first.
void CKofaSettingOP::ConvertNorthCharSet(std::string& text) {
    text = toAsciiText(text);
}

}  // namespace Kofafm
