/*
 * Tests the search side of the app state: a query becomes a read on the executor, and its result
 * comes back through the queue into searchHits. A test can run these two steps by hand, executor
 * first and queue second, or let settle() finish them. Stepping by hand shows what happens to
 * reads whose query has been replaced meanwhile. The last test covers the set of dictations whose
 * original is shown.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Core/Store/Database.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app::testing {
namespace {

using SearchStateTest = AppStateTest;

std::vector<platform::UUID> idsOfHits(const std::vector<SearchHit>& hits) {
    std::vector<platform::UUID> ids;
    for (const SearchHit& hit : hits) {
        ids.push_back(hit.id);
    }
    return ids;
}

TEST_F(SearchStateTest, TheQueryAlreadySetChangesNothing) {
    const Meeting weekly = insertedMeeting("Weekly sync");
    state_.applySearchQuery("weekly");
    settle();
    ASSERT_EQ(idsOfHits(state_.searchHits.get()), std::vector{weekly.id});
    state_.askState.set(AskState::failed("offline"));
    state_.listSelection.set(WindowSelection::meeting(weekly.id));

    state_.applySearchQuery("weekly");
    // No read is waiting and no callback is queued: an equal query is turned away before it resets
    // the ask state or the list selection.
    EXPECT_EQ(executor_.pendingCount(), 0U);
    EXPECT_EQ(queue_.runUntilIdle(), 0U);
    EXPECT_EQ(state_.askState.get(), AskState::failed("offline"));
    EXPECT_EQ(state_.listSelection.get(), WindowSelection::meeting(weekly.id));
    EXPECT_EQ(idsOfHits(state_.searchHits.get()), std::vector{weekly.id});
}

TEST_F(SearchStateTest, QuickEditsStoreOnlyTheFullTextsHitsAndTheOldOnesStayMeanwhile) {
    const Meeting weekly = insertedMeeting("Weekly sync");
    const Meeting budget = insertedMeeting("Budget review");
    state_.applySearchQuery("weekly");
    settle();
    Notices hits([&] { state_.searchHits.get(); });
    state_.askState.set(AskState::failed("offline"));

    // The edit resets the ask state within the call, before any read has run.
    state_.applySearchQuery("b");
    EXPECT_TRUE(state_.askState.get().isIdle());
    state_.applySearchQuery("bu");
    state_.applySearchQuery("bud");
    ASSERT_EQ(executor_.pendingCount(), 3U);
    // The reads for "b" and "bu" finish here, but neither is the current query any more, so their
    // results are dropped without a notice and the hit for "weekly" stays until the read for "bud"
    // is in.
    executor_.runFirst();
    executor_.runFirst();
    queue_.runUntilIdle();
    EXPECT_EQ(idsOfHits(state_.searchHits.get()), std::vector{weekly.id});
    EXPECT_EQ(hits.count(), 0);

    executor_.runFirst();
    queue_.runUntilIdle();
    EXPECT_EQ(idsOfHits(state_.searchHits.get()), std::vector{budget.id});
    EXPECT_EQ(hits.count(), 1);
}

TEST_F(SearchStateTest, SpacesOnlyStayAsTypedRunNoSearchAndEmptyTheHits) {
    insertedMeeting("Weekly sync");
    state_.applySearchQuery("weekly");
    settle();
    ASSERT_EQ(state_.searchHits.get().size(), 1U);
    state_.askState.set(AskState::failed("offline"));

    // Blank text is dealt with inside the call: the hits are gone without settle(), while the
    // query keeps the typed characters.
    state_.applySearchQuery(" \t ");
    EXPECT_EQ(state_.searchQuery.get(), " \t ");
    EXPECT_EQ(executor_.pendingCount(), 0U);
    EXPECT_TRUE(state_.searchHits.get().empty());
    EXPECT_TRUE(state_.askState.get().isIdle());
}

TEST_F(SearchStateTest, AMeetingFoundByTitleAndNotesIsOneHit) {
    const Meeting budget = insertedMeeting("Budget review");
    // The word now stands in both the title and the notes, so one hit per match would list the
    // meeting twice.
    store_->saveUserNotes("budget for next year", budget.id);
    state_.applySearchQuery("budget");
    settle();
    EXPECT_EQ(idsOfHits(state_.searchHits.get()), std::vector{budget.id});
}

TEST_F(SearchStateTest, AStoreThatCannotSearchGivesNoHits) {
    const Meeting weekly = insertedMeeting("Weekly sync");
    state_.applySearchQuery("weekly");
    settle();
    ASSERT_EQ(state_.searchHits.get().size(), 1U);
    // The store silently keeps a dropped table; a renamed one is gone for its queries.
    store_->write([](Database& database) { database.execute("ALTER TABLE search_index RENAME TO gone"); });

    // The query must differ from the one before, since an equal one would start no read and leave
    // the old hit in place.
    state_.applySearchQuery("weekly sync");
    settle();
    EXPECT_TRUE(state_.searchHits.get().empty());
}

TEST_F(SearchStateTest, ShowingTheOriginalTwiceKeepsTheDictationOnceAndAnnouncesBoth) {
    const platform::UUID dictation = platform::UUID::random();
    Notices shown([&] { state_.originalDictations.get(); });
    state_.showOriginal(true, dictation);
    state_.showOriginal(true, dictation);
    EXPECT_EQ(state_.originalDictations.get(), std::unordered_set<platform::UUID>{dictation});
    // The second call leaves the set as it was and is still announced, so equal values are not
    // filtered out here.
    EXPECT_EQ(shown.count(), 2);

    state_.showOriginal(false, dictation);
    EXPECT_TRUE(state_.originalDictations.get().empty());
}

} // namespace
} // namespace tamsel::app::testing
