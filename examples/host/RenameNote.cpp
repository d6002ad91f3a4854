/*
 * Keeps the note of a rename in the name/value table, one row for each field, and turns the rows
 * back into a RenameNote. of() asks the directory while it still has the old names, so it must run
 * before the directory changes; write() then stores the note. After a start, read() brings it back
 * and isInDirectory() tells how far the rename came, by comparing the present FDN of one object
 * with the one foretold. write() and read() must agree on the row names and on the text form of
 * the number lists.
 */
#include "RenameNote.h"

#include <map>
#include <sstream>
#include <utility>

#include "alarmstore/common/StatusCodes.h"
#include "alarmstore/outside/alarmsql/TableNames.h"
#include "alarmstore/outside/dbbase/WithConnection.h"
#include "alarmstore/outside/faultbase/FdnManager.h"
#include "alarmstore/outside/sysutil/Text.h"

namespace Kofafm::example {
namespace {

/// The note's rows in the name/value table all bear names that begin so.
const std::string kNoteRows = std::string(" from ") + Table::NameValues + " where name like 'rename.%'";

// Puts one space between numbers: {4, 7} becomes "4 7". An empty container becomes empty text,
// from which read() gets no numbers back.
template <class Numbers>
std::string textOf(const Numbers& numbers) {
    std::string text;
    for (const long number : numbers) {
        text += (text.empty() ? "" : " ") + std::to_string(number);
    }
    return text;
}

// Number comes first so that a caller can name it and leave the container to be deduced. Reading
// stops at the first word that is no number or does not fit into Number; what came before it
// stays.
template <class Number>
void read(const std::string& text, auto& numbers) {
    std::istringstream words(text);
    for (Number number = 0; words >> number;) {
        // insert() at end() suits both containers in use: it appends to a vector, and is a mere
        // hint to a set.
        numbers.insert(numbers.end(), number);
    }
}

}  // namespace

RenameNote RenameNote::of(const FdnUpdateSource& change) {
    const CFdnManager& directory = *CFdnManager::instance();
    RenameNote note;
    note.newNeFdn = toStorableText(change.newNeFdn);
    note.neType = change.neType;
    note.oldElement = directory.numbersOf({change.oldNeFdn});
    for (const long number : directory.numbersOfSubtree(toStorableText(change.oldFdn))) {
        note.objects.insert(static_cast<int>(number));
    }
    if (!note.objects.empty()) {
        // The smallest number, as the set is sorted. Its FDN must begin with oldFdn, whose length
        // is cut off: with "A" renamed to "B", the witness "A/x" is expected as "B/x".
        note.witness = *note.objects.begin();
        // As the directory renames it. One that keeps the name, to change the element's type, leaves it so.
        note.witnessFdn = toStorableText(change.newFdn) +
                          directory.fdnOf(note.witness).substr(toStorableText(change.oldFdn).size());
    }
    return note;
}

long RenameNote::read(std::optional<RenameNote>& note) {
    std::map<std::string, std::string> rows;
    const long status = db::withConnection("RenameNote::read", [&](db::Connection& connection) {
        for (const auto row = connection.query("select name, value" + kNoteRows); row->next();) {
            rows.emplace(row->text(0), row->text(1));
        }
    });
    // Reset before the status is looked at, so a failed query and an empty table both leave no
    // note.
    note.reset();
    if (status == FM_SUCCESS && !rows.empty()) {
        note.emplace();
        note->newNeFdn = rows["rename.newNeFdn"];
        note->neType = StringToLong(rows["rename.neType"]);
        note->witness = StringToLong(rows["rename.witness"]);
        note->witnessFdn = rows["rename.witnessFdn"];
        // Needs its full name, because inside this class a plain read finds the member and hides
        // the template.
        Kofafm::example::read<long>(rows["rename.oldElement"], note->oldElement);
        Kofafm::example::read<long>(rows["rename.otherElements"], note->otherElements);
        Kofafm::example::read<int>(rows["rename.objects"], note->objects);
    }
    return status;
}

long RenameNote::write() const {
    const std::pair<std::string, std::string> rows[] = {{"rename.newNeFdn", newNeFdn},
                                                        {"rename.neType", std::to_string(neType)},
                                                        {"rename.oldElement", textOf(oldElement)},
                                                        {"rename.otherElements", textOf(otherElements)},
                                                        {"rename.objects", textOf(objects)},
                                                        {"rename.witness", std::to_string(witness)},
                                                        {"rename.witnessFdn", witnessFdn}};
    db::InsertTarget target;
    target.table = Table::NameValues;
    target.columns = {"name", "value"};
    // Deleting and inserting share a transaction, so a failure between them does not leave a
    // mixture of two notes.
    return db::inTransaction("RenameNote::write", [&](db::Connection& connection) {
        connection.execute("delete" + kNoteRows);
        connection.insert(target, {std::size(rows), 2, [&](std::size_t row, std::span<db::Value> values) {
                                       values[0] = rows[row].first;
                                       values[1] = rows[row].second;
                                   }});
    });
}

long RenameNote::forget() {
    return db::withConnection("RenameNote::forget",
                              [&](db::Connection& connection) { connection.execute("delete" + kNoteRows); });
}

bool RenameNote::isInDirectory() const {
    // Without objects the witness is 0 and its FDN empty, so comparing them would prove nothing.
    return !objects.empty() && CFdnManager::instance()->fdnOf(witness) == witnessFdn;
}

}  // namespace Kofafm::example
