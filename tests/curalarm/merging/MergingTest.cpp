/*
 * Exercises the merging step that gives faults with the same merge key the same list id. Some
 * tests hand single faults straight to process() and read the id back, which leaves the alarm
 * memory alone. Others raise alarms through the full intake, so that keys have to stay in step
 * with the lists in memory. Keys outlive a single call, so the order of calls within a test
 * decides which ids come next.
 */
#include <thread>

#include "alarmstore/curalarm/merging/MergeMatchMgr.h"
#include "alarmstore/outside/Platform.h"
#include "support/HostileText.h"
#include "support/Keys.h"
#include "support/LibraryTest.h"
#include "support/TempFolder.h"

namespace Kofafm::test {
namespace {

class Merging : public LibraryTest {
protected:
    static CFMMergeMatchMgr& merging() { return *CFMMergeMatchMgr::instance(); }

    /// The list that merging gives a fault.
    static long listOf(const AlmRecord_t& record) {
        // process() writes the list id into the record behind the handle, so it is read back from
        // the batch. The batch must still hold that handle: a fault without a key would be dropped
        // and leave front() on an empty container.
        AlarmHandles batch{makeAlarm(record)};
        merging().process(batch);
        return batch.front().read().getListId();
    }
};
ON_BOTH_ENGINES(Merging);

TEST_P(Merging, GivesTheFaultsOfAKeyOneListUntilTheKeyIsDeleted) {
    const long list = listOf(fault(1));
    EXPECT_EQ(listOf(fault(2)), list);
    EXPECT_EQ(listOf(fault(3, 2)), list + 1);

    merging().deleteKey(mergeKey(fault(1)));
    // A deleted key does not bring its old number back. The ids run list, list + 1 for port 2,
    // then list + 2 for the reopened key, while port 2 keeps list + 1.
    EXPECT_EQ(listOf(fault(4)), list + 2);
    EXPECT_EQ(listOf(fault(5, 2)), list + 1);
}

TEST_P(Merging, KeepsTheKeyOfADeletedListThatAnotherIntakeIsAboutToReopen) {
    current().setDelHisAlmAtOnce(1);
    const long list = inMemory(raise(fault(1))).getListId();
    const long neighbour = inMemory(raise(fault(2, 2))).getListId();
    traces().at("AB@22IN@Cur", [&] {
        // This runs in the middle of the intake of fault 4, which waits in join(). The second
        // thread meanwhile clears both lists, so fault 4 holds the id of a list that has just
        // vanished from memory.
        std::thread([&] {
            feed({clearOf(fault(1)), clearOf(fault(2, 2))}, everyUnacknowledged());
            EXPECT_THAT(memory(), IsEmpty());
            raise(fault(1, 1, kNow, "NE=2"));
            // Port 2 has no fault under way, so its key goes with its list and the next fault gets
            // a new id. Port 1 must keep its key, or faults 4 and 5 would end up in different
            // lists.
            EXPECT_NE(listOf(fault(3, 2)), neighbour) << "no batch carries that list";
        }).join();
    });

    EXPECT_EQ(inMemory(raise(fault(4))).getListId(), list);
    EXPECT_EQ(inMemory(raise(fault(5))).getListId(), list);
    expectConsistentLists();
}

TEST_P(Merging, AListThatHasLostItsKeyDoesNotTakeItFromAnotherWhenItEnds) {
    const long orphan = raise(fault(1));
    merging().deleteKey(mergeKey(fault(1)));
    const long list = inMemory(raise(fault(2))).getListId();

    // The key now belongs to the newer list. Ending the orphan must compare list ids before
    // removing the key, otherwise fault 3 would open a third list.
    finish(orphan);

    EXPECT_EQ(inMemory(raise(fault(3))).getListId(), list);
}

TEST_P(Merging, SwitchedOffGivesEveryFaultItsOwnListAcrossIdBlocks) {
    restartWith([](Settings& settings) { settings.mergeRepeatedFaults = false; });
    const long first = listOf(fault(1));

    const PlatformRoot root;
    // With merging off, each of these key operations must do nothing quietly: no error trace and
    // no dump file.
    merging().processEvent(KeyEvent::UpdateMergeKeys, {{mergeKey(fault(1)), mergeKey(fault(1, 2))}});
    merging().processNefdnUpdate(renaming("NE=1", "NE=2").toNameValues());
    merging().processEvent(KeyEvent::DumpMergeKeys, {});
    merging().deleteKey(mergeKey(fault(1)));
    EXPECT_THAT(traces().containing("error"), IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(root.logFolder() / "mergerInfo.log"));

    // All 2000 faults share one key, yet the ids rise by exactly one each time, without a gap or a
    // repeat.
    for (long count = 1; count <= 2000; ++count) {
        ASSERT_EQ(listOf(fault(1)), first + count);
    }
}

TEST_P(Merging, WritesIntoSharedFaultsAndDropsOnlyThoseWithoutAKey) {
    AlmRecord_t keyless = fault(2);
    keyless.FDNId.clear();
    AlarmHandles batch = handlesOf({fault(1), keyless, clearOf(fault(1))});
    // An empty handle is a fourth kind of entry. It is neither dropped nor read, so it is still
    // last when the batch shrinks from four to three.
    batch.emplace_back();
    // This copy refers to the same record as the batch entry, so the id written by process() shows
    // through it as well.
    const AlarmHandle sendersHandle = batch.front();

    merging().process(batch);

    ASSERT_THAT(batch, SizeIs(3));
    EXPECT_GT(sendersHandle.read().getListId(), 0);
    EXPECT_EQ(std::next(batch.begin())->read().getListId(), 0) << "the clear passes untouched";
    EXPECT_FALSE(batch.back());
}

TEST_P(Merging, DoesNotFileAKeyWithTheInvalidListId) {
    Platform::stop();
    EXPECT_EQ(listOf(fault(1)), FM_INVALID_ID);

    restartPlatform();
    // Fault 2 has the key of fault 1. Had FM_INVALID_ID been stored under that key, it would come
    // back here instead of a fresh id.
    EXPECT_GT(listOf(fault(2)), 0);
}

TEST_P(Merging, StartsFromTheStoredListsAndSkipsOneWithoutAKey) {
    const long list = inMemory(raiseAndStore(fault(1))).getListId();
    const long keyless = raiseAndStore(fault(2, 2));
    // A stored FDNId of -1 leaves the row without a usable key, so the dump after the restart has
    // one line, not two.
    database().execute("update tbl_cur_alm set FDNId = -1 where Csn = " + std::to_string(keyless));
    restart();

    const PlatformRoot root;
    merging().processEvent(KeyEvent::DumpMergeKeys, {});
    EXPECT_EQ(contentOf(root.logFolder() / "mergerInfo.log"),
              dumpHeading("alarm merger key infos :", "ListId      mergre key  ") + std::to_string(list) +
                  "     " + mergeKey(fault(1)) + "\n");
    EXPECT_EQ(listOf(fault(3)), list);
}

TEST_P(Merging, ADumpShowsEachKeyOnALineOfItsOwnAsTheTraceShowsIt) {
    std::vector<std::string> rows;
    for (const auto& [text, shown] : hostileValues()) {
        const AlmRecord_t hostile = fault(1, 1, kNow, text);
        // The key begins with the hostile text. Cutting off text.size() characters and putting the
        // shown form in front gives the line expected in the dump.
        rows.push_back(std::to_string(listOf(hostile)) + "     " + shown +
                       mergeKey(hostile).substr(text.size()));
    }

    const PlatformRoot root;
    merging().processEvent(KeyEvent::DumpMergeKeys, {});
    EXPECT_THAT(dumpRows(contentOf(root.logFolder() / "mergerInfo.log"),
                         dumpHeading("alarm merger key infos :", "ListId      mergre key  ")),
                UnorderedElementsAreArray(rows));
}

TEST_P(Merging, MovesAKeyByEventUnlessTheNewKeyIsTaken) {
    const auto move = [](long fromPort, long toPort, long event = KeyEvent::UpdateMergeKeys) {
        merging().processEvent(event, {{mergeKey(fault(1, fromPort)), mergeKey(fault(1, toPort))}});
    };
    const long first = listOf(fault(1, 1));
    const long second = listOf(fault(1, 2));

    // Neither of the first two moves may have an effect: one carries the event for match keys, the
    // other names port 9, which has no key. Only then does port 1 still hold the first list for
    // the move to port 3.
    move(1, 4, KeyEvent::UpdateMatchKeys);
    move(9, 1);
    move(1, 3);
    EXPECT_EQ(listOf(fault(1, 3)), first);

    // Port 2 is taken and keeps its list. The moved key is given up all the same, so the next
    // fault on port 3 opens a new list.
    move(3, 2);
    EXPECT_EQ(listOf(fault(1, 2)), second);
    EXPECT_GT(listOf(fault(1, 3)), second);
    EXPECT_THAT(traces().containing("upMergeInfo error"), SizeIs(1));
}

TEST_P(Merging, FollowsARenameOnceTheAlarmsHaveIt) {
    const long list = inMemory(raise(fault(1))).getListId();
    const long neighbour = inMemory(raise(fault(1, 1, kNow, "NE=20"))).getListId();
    const FdnUpdateSource rename = renaming("NE=1", "NE=2");

    // The alarms in memory still carry NE=1 at this point, so the key must stay where it is.
    merging().processNefdnUpdate(rename.toNameValues());
    EXPECT_EQ(listOf(fault(2)), list);

    std::set<long> uncleared;
    current().updateNefdn(rename, {}, 1, uncleared);
    merging().processNefdnUpdate(rename.toNameValues());
    EXPECT_EQ(listOf(fault(2, 1, kNow, "NE=2")), list);
    // NE=20 starts with the new name NE=2 but is another element, so its key must not be touched.
    EXPECT_EQ(listOf(fault(2, 1, kNow, "NE=20")), neighbour);
    EXPECT_NE(listOf(fault(2)), list);
}

}  // namespace
}  // namespace Kofafm::test
