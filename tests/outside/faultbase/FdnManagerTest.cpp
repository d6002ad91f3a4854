/*
 * Tests the directory that gives every FDN a lasting number and keeps it both in memory and in the
 * table tbl_fdn. The tests enter and rename FDNs, then compare what memory answers with what a
 * restart loads from the table. Others make writes fail, look FDNs up in the middle of a write, or
 * enter the same FDNs from two threads.
 */
#include <future>

#include "alarmstore/outside/faultbase/FdnManager.h"
#include "support/PlatformTest.h"

namespace Kofafm::test {
namespace {

using namespace std::string_literals;
constexpr long kNoFdn = CFdnManager::kNoFdn;

CFdnManager& directory() {
    return *CFdnManager::instance();
}

/// No numbers after a failure.
std::vector<long> enter(const std::vector<std::string>& fdns) {
    std::vector<long> numbers;
    const std::vector<std::string_view> views(fdns.begin(), fdns.end());
    return directory().enter(views, numbers) == FM_SUCCESS ? numbers : std::vector<long>();
}

class FdnDirectory : public PlatformTest {
protected:
    /// The FDNs from number 1 on, which memory and a new start must agree on.
    void expectFdns(const std::vector<std::string>& expected) {
        // The first round reads the directory as the test left it, the second as loaded again from
        // the database. Numbers are read up to the first without an FDN, so the list also shows
        // that no further number follows directly.
        for (const bool isRestarted : {false, true}) {
            std::vector<std::string> fdns;
            for (long number = 1; !directory().fdnOf(number).empty(); ++number) {
                fdns.push_back(directory().fdnOf(number));
            }
            EXPECT_EQ(fdns, expected) << "restarted: " << isRestarted;
            restartPlatform();
        }
    }

    std::set<int> m_renamed;
};

TEST_P(FdnDirectory, GivesEachFdnOneNumberForGood) {
    // An empty FDN gets no number, and a repeated one gets the number it already has.
    EXPECT_THAT(enter({"NE=1", "", "NE=2", "NE=1"}), ElementsAre(1, kNoFdn, 2, 1));
    // A stray byte and a NUL are both stored as U+FFFD, so these two texts become the same FDN and
    // share number 3.
    EXPECT_THAT(enter({"NE=\xFF", "NE=2", "NE=\0"s}), ElementsAre(3, 2, 3));
    expectFdns({"NE=1", "NE=2", "NE=\uFFFD"});

    EXPECT_THAT(enter({"NE=2", "NE=\xFF", ""}), ElementsAre(2, 3, kNoFdn));
    // Known FDNs are answered from memory, even after the restart in expectFdns().
    EXPECT_THAT(database().calls(), IsEmpty());
    EXPECT_EQ(directory().numberOf("NE=3"), kNoFdn);
    // An attribute holds either a number or an FDN as text. A number that stands for no FDN gives
    // an empty text, while "2a" is not a number and comes back unchanged.
    for (const auto& [value, fdn] : {std::pair{"2", "NE=2"},
                                     {"-1", ""},
                                     {"0", ""},
                                     {"99999999999999999999", ""},
                                     {"2a", "2a"},
                                     {"", ""}}) {
        EXPECT_EQ(directory().fdnOfAttribute(value), fdn) << value;
    }
}

TEST_P(FdnDirectory, RenamesASubtreeUnderItsNumbers) {
    enter({"NE=1,Port=1", "NE=10", "NE=1", "NE=22,Port=1"});
    EXPECT_EQ(directory().rename("NE=1", "", m_renamed), FM_FAIL);
    // Numbers 1 and 3 lie in the subtree and change their FDN, but "NE=10" merely starts with the
    // same letters. Number 4 already has the FDN that number 1 receives; from then on the lower
    // number is found for it, also after a restart.
    EXPECT_EQ(directory().rename("NE=1", "NE=22", m_renamed), FM_SUCCESS);

    EXPECT_THAT(m_renamed, ElementsAre(1, 3));
    EXPECT_EQ(directory().numberOf("NE=1"), kNoFdn);
    EXPECT_EQ(directory().numberOf("NE=22,Port=1"), 1);
    expectFdns({"NE=22,Port=1", "NE=10", "NE=22", "NE=22,Port=1"});
    EXPECT_EQ(directory().numberOf("NE=22,Port=1"), 1);

    std::set<std::string> fdns;
    // The FDN asked for is added even though the directory no longer knows it, and the second call
    // adds to the same set.
    directory().GetStrFdnListLikeFdn("NE=1", fdns);
    directory().GetStrFdnListLikeFdn("NE=22", fdns);
    EXPECT_THAT(fdns, ElementsAre("NE=1", "NE=22", "NE=22,Port=1"));
}

TEST_P(FdnDirectory, TakesBackWritesThatWereCommittedThoughTheyFailed) {
    enter({"NE=1"});
    database().failOnce(insertInto("tbl_fdn"));
    EXPECT_THAT(enter({"NE=2", "NE=3"}), IsEmpty());
    database().failOnce(insertInto("tbl_fdn"));
    EXPECT_EQ(directory().rename("NE=1", "NE=9", m_renamed), FM_FAIL);
    EXPECT_EQ(directory().numberOf("NE=2"), kNoFdn);
    EXPECT_THAT(m_renamed, IsEmpty());
    // Puts into the table what the two failed calls would have left if their commits had gone
    // through after all. Memory took over neither, so number 2 is still free.
    database().execute("update tbl_fdn set Fdn = 'NE=9'");
    database().execute("insert into tbl_fdn (Id, Fdn) values (2, 'NE=2'), (3, 'NE=3')");

    // Entering "NE=3" must also correct the table: number 2 is overwritten, number 1 is "NE=1"
    // again and number 3 disappears. Otherwise the restart would load other FDNs than memory has.
    EXPECT_THAT(enter({"NE=3"}), ElementsAre(2));
    expectFdns({"NE=1", "NE=3"});
}

TEST_P(FdnDirectory, AnswersLookUpsWhileAChangeIsAtTheDatabase) {
    enter({"NE=1"});
    // Runs on another thread while the changing one is held inside its database call. A lock kept
    // during that call would leave both waiting for each other.
    const auto lookUp = [] {
        EXPECT_THAT(std::async(std::launch::async, [] { return enter({"NE=1"}); }).get(), ElementsAre(1));
    };
    database().before(insertInto("tbl_fdn"), lookUp);
    EXPECT_THAT(enter({"NE=2"}), ElementsAre(2));
    database().before(insertInto("tbl_fdn"), lookUp);
    EXPECT_EQ(directory().rename("NE=1", "NE=3", m_renamed), FM_SUCCESS);
}

TEST_P(FdnDirectory, GivesThreadsThatEnterTheSameFdnsTheSameNumbers) {
    constexpr long kBatches = 20;
    constexpr long kBatchSize = 100;
    const auto enterAll = [] {
        for (long batch = 0; batch < kBatches; ++batch) {
            std::vector<std::string> fdns;
            for (long port = 0; port < kBatchSize; ++port) {
                fdns.push_back("NE=" + std::to_string(batch) + ",Port=" + std::to_string(port));
            }
            std::vector<std::string> found;
            // A failed enter() returns no numbers, so the comparison below fails as well.
            for (const long number : enter(fdns)) {
                found.push_back(directory().fdnOf(number));
            }
            EXPECT_EQ(found, fdns);
        }
    };
    auto other = std::async(std::launch::async, enterAll);
    enterAll();
    other.get();
    // Both threads enter the same 20 batches of 100, which must make 2000 rows and not 4000.
    EXPECT_EQ(database().number("select count(*) from tbl_fdn"), kBatches * kBatchSize);
}

ON_BOTH_ENGINES(FdnDirectory);

}  // namespace
}  // namespace Kofafm::test
