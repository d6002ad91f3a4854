/*
 * Translates between FDNs and numbers from memory and writes each change to the directory table. A
 * change holds m_changeMutex across its database work and takes m_lock, always second, only for
 * short steps in memory, so readers are not held up by the database. New entries are in m_fdns
 * before they are in the table; until the write succeeds, m_firstUnwritten hides them from
 * look-ups through find. Numbers whose write failed go into m_inDoubt, and the next write puts
 * their rows right before it adds its own.
 */
#include "alarmstore/outside/faultbase/FdnManager.h"

#include <deque>

#include "alarmstore/common/StatusCodes.h"
#include "alarmstore/outside/alarmsql/TableNames.h"
#include "alarmstore/outside/dbbase/WithConnection.h"
#include "alarmstore/outside/faultbase/AlarmChecks.h"
#include "alarmstore/outside/faultbase/Settings.h"
#include "alarmstore/outside/sysutil/Immortal.h"
#include "alarmstore/outside/sysutil/Text.h"
#include "alarmstore/outside/tracelib/Trace.h"

namespace Kofafm {

namespace {

void writeRows(db::Connection& connection, std::span<const NumberedText> entries) {
    // Replacing lets renamed entries and the repair of doubtful rows use the same insert as new
    // ones, though their Ids may be in the table already.
    const db::InsertTarget target{Table::FdnDirectory, {"Id", "Fdn"}, /*replaces=*/true};
    connection.insert(
        target, {entries.size(), target.columns.size(), [&](std::size_t row, std::span<db::Value> values) {
                     values[0] = entries[row].number;
                     values[1] = entries[row].text;
                 }});
}

/// `parent` and the FDNs under it.
std::vector<NumberedText> subtreeOf(const NumberedTexts& fdns, const std::string& parent) {
    const char separator = CKofaSettingOP::instance()->getFDNSplitter();
    // The texts are views into `fdns`, which must stay unchanged while the result is in use.
    std::vector<NumberedText> subtree;
    for (long number = 1; number < fdns.nextNumber(); ++number) {
        if (const std::string_view fdn = fdns.textOf(number);
            CAlmValidCheck::CheckFdnParent(parent, fdn, separator)) {
            subtree.push_back({number, fdn});
        }
    }
    return subtree;
}

// An optional minus and at least one digit. "-1" passes, so fdnOfAttribute turns it into kNoFdn
// and answers an empty FDN; "-" alone is taken as an FDN.
bool isDecimal(std::string_view value) {
    if (value.starts_with('-')) {
        value.remove_prefix(1);
    }
    return !value.empty() && value.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

CFdnManager* CFdnManager::instance() {
    return &immortal<CFdnManager>();
}

long CFdnManager::enter(std::span<const std::string_view> fdns, std::vector<long>& numbers) {
    // When all FDNs are known, the read lock is enough. Otherwise `numbers` now ends before the
    // first unknown one, and numberTheRest goes on from that position.
    if (findAll(fdns, numbers)) {
        return FM_SUCCESS;
    }
    const MutexGuard change(m_changeMutex);
    const std::vector<NumberedText> entries = numberTheRest(fdns, numbers);
    const long status = write("CFdnManager::enter", entries);

    const WriteGuard guard = m_lock.write();
    // The new texts are dropped again and their numbers become free for the next call. `numbers`
    // still lists them, so a caller must not use it after a failure.
    if (status != FM_SUCCESS) {
        m_fdns.keepBelow(m_firstUnwritten);
    }
    m_firstUnwritten = m_fdns.nextNumber();
    return status;
}

std::vector<NumberedText> CFdnManager::numberTheRest(std::span<const std::string_view> fdns,
                                                     std::vector<long>& numbers) {
    std::vector<NumberedText> entries;
    const WriteGuard guard = m_lock.write();
    for (const std::string_view fdn : fdns.subspan(numbers.size())) {
        const long next = m_fdns.nextNumber();
        const long number = fdn.empty()           ? kNoFdn
                            : isStorableText(fdn) ? m_fdns.add(fdn)
                                                  : m_fdns.add(toStorableText(fdn));
        // Only a text that is new gets the number `next`. With 5 as the next number, "A" given
        // twice yields 5 and 5 but one entry; an FDN that another thread has entered meanwhile
        // yields none.
        if (number == next) {
            entries.push_back({number, m_fdns.textOf(number)});
        }
        numbers.push_back(number);
    }
    return entries;
}

long CFdnManager::numberOf(std::string_view fdn) const {
    const ReadGuard guard = m_lock.read();
    return find(fdn);
}

std::string CFdnManager::fdnOf(long number) const {
    if (number == kNoFdn) {
        return {};
    }
    const ReadGuard guard = m_lock.read();
    return std::string(m_fdns.textOf(number));
}

std::vector<long> CFdnManager::numbersOf(const std::set<std::string>& fdns) const {
    std::set<std::string, std::less<>> wanted;
    for (const std::string& fdn : fdns) {
        if (!fdn.empty()) {
            wanted.insert(toStorableText(fdn));
        }
    }
    // Scans all numbers instead of asking for one per FDN, because after a rename an FDN can have
    // several.
    std::vector<long> numbers;
    const ReadGuard guard = m_lock.read();
    for (long number = 1; number < m_fdns.nextNumber(); ++number) {
        if (wanted.contains(m_fdns.textOf(number))) {
            numbers.push_back(number);
        }
    }
    return numbers;
}

std::vector<long> CFdnManager::numbersOfSubtree(const std::string& root) const {
    std::vector<long> numbers;
    const ReadGuard guard = m_lock.read();
    for (const NumberedText& entry : subtreeOf(m_fdns, root)) {
        numbers.push_back(entry.number);
    }
    return numbers;
}

std::string CFdnManager::fdnOfAttribute(const std::string& value) const {
    return isDecimal(value) ? fdnOf(StringToLong(value)) : value;
}

long CFdnManager::rename(const std::string& oldFdn, const std::string& newFdn, std::set<int>& numbers) {
    const std::string from = toStorableText(oldFdn);
    const std::string to = toStorableText(newFdn);
    const MutexGuard change(m_changeMutex);
    std::vector<NumberedText> entries = subtreeOf(m_fdns, from);
    if (entries.empty()) {
        return FM_SUCCESS;
    }
    if (to.empty()) {
        FM_TRACE(Failure, "CFdnManager::rename, no new FDN for %s", from);
        return FM_FAIL;
    }
    // Growing a deque at its end leaves its elements in place, so the views in `entries` stay good
    // until replace has read them. From "NE=1" to "NE=7", the entry "NE=1,Port=2" keeps its tail
    // and becomes "NE=7,Port=2".
    std::deque<std::string> renamed;
    for (NumberedText& entry : entries) {
        entry.text = renamed.emplace_back(to).append(entry.text.substr(from.size()));
    }
    // The table comes first: after a failure memory still has the old texts, from which the next
    // write can restore the rows.
    if (write("CFdnManager::rename", entries) != FM_SUCCESS) {
        return FM_FAIL;
    }
    for (const NumberedText& entry : entries) {
        numbers.insert(static_cast<int>(entry.number));
    }
    const WriteGuard guard = m_lock.write();
    m_fdns.replace(entries);
    return FM_SUCCESS;
}

void CFdnManager::GetStrFdnListLikeFdn(const std::string& neFdn, std::set<std::string>& fdns) const {
    fdns.insert(neFdn);
    const ReadGuard guard = m_lock.read();
    for (const NumberedText& entry : subtreeOf(m_fdns, toStorableText(neFdn))) {
        fdns.emplace(entry.text);
    }
}

void CFdnManager::load(db::Connection& connection) {
    NumberedTexts fdns;
    const auto rows = connection.query(std::string("select Id, Fdn from ") + Table::FdnDirectory +
                                       " where Id > 0 order by Id");
    while (rows->next()) {
        fdns.append({static_cast<long>(rows->number(0)), rows->text(1)});
    }
    // The rows were read into a local directory, so look-ups go on meanwhile and an exception
    // leaves the old content in place.
    const MutexGuard change(m_changeMutex);
    const WriteGuard guard = m_lock.write();
    m_fdns = std::move(fdns);
    m_firstUnwritten = m_fdns.nextNumber();
    m_inDoubt.clear();
}

void CFdnManager::forget() {
    const MutexGuard change(m_changeMutex);
    const WriteGuard guard = m_lock.write();
    m_fdns = {};
    m_firstUnwritten = m_fdns.nextNumber();
}

// Takes no lock itself; the caller holds m_lock.
long CFdnManager::find(std::string_view fdn) const {
    if (fdn.empty()) {
        return kNoFdn;
    }
    if (const long number = m_fdns.numberOf(fdn); number != NumberedTexts::kNone) {
        // A number that is not yet written counts as unknown, so enter waits for the change mutex
        // instead of giving out a number that may be withdrawn.
        return number < m_firstUnwritten ? number : kNoFdn;
    }
    return isStorableText(fdn) ? kNoFdn : find(toStorableText(fdn));
}

bool CFdnManager::findAll(std::span<const std::string_view> fdns, std::vector<long>& numbers) const {
    numbers.clear();
    numbers.reserve(fdns.size());
    const ReadGuard guard = m_lock.read();
    for (const std::string_view fdn : fdns) {
        const long number = find(fdn);
        if (number == kNoFdn && !fdn.empty()) {
            return false;
        }
        numbers.push_back(number);
    }
    return true;
}

long CFdnManager::write(const char* operation, std::span<const NumberedText> entries) {
    if (entries.empty()) {
        return FM_SUCCESS;
    }
    const long status = db::withConnection(operation, [&](db::Connection& connection) {
        // Has to come before writeRows, as it deletes every row from m_firstUnwritten on, where
        // new entries go.
        undoFailedWrites(connection);
        m_inDoubt.clear();
        writeRows(connection, entries);
    });
    if (status != FM_SUCCESS) {
        for (const NumberedText& entry : entries) {
            m_inDoubt.insert(entry.number);
        }
    }
    return status;
}

void CFdnManager::undoFailedWrites(db::Connection& connection) const {
    if (m_inDoubt.empty()) {
        return;
    }
    // If 5 and 6 failed and 5 is free again, the next write may fill only 5; a leftover row 6
    // would then come back at the next load.
    const db::Value firstUnknown[] = {m_firstUnwritten};
    connection.execute(std::string("delete from ") + Table::FdnDirectory + " where Id >= :v1", firstUnknown);
    std::vector<NumberedText> known;
    for (const long number : m_inDoubt) {
        // Below the limit the doubt stems from a rename, and memory has the text that is valid.
        if (number < m_firstUnwritten) {
            known.push_back({number, m_fdns.textOf(number)});
        }
    }
    if (!known.empty()) {
        writeRows(connection, known);
    }
}

}  // namespace Kofafm
