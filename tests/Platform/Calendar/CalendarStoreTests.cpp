/*
 * Checks the store that programs read calendars through, and the in-memory fake that stands in for
 * it. The first test keeps one store handle while the implementation behind it is installed and
 * removed, and the second pins which occurrences a time window returns. The installed store is
 * shared by the whole process, so a test that installs one has to remove it again.
 */
#include "Platform/Calendar/CalendarStore.h"

#include "Platform/Testing/FakeCalendarStore.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(CalendarStoreTests, TheInstalledStoreFollowsWhatTheAppInstalls) {
    // Taken before anything is installed: the same handle must later reach the fake, and until
    // then it denies access, lists nothing and hands out no subscription.
    const std::shared_ptr<CalendarStore> store = CalendarStore::installed();
    EXPECT_EQ(store->authorizationStatus(), CalendarAuthorization::denied);
    EXPECT_FALSE(store->requestFullAccess());
    EXPECT_TRUE(store->calendars().empty());
    EXPECT_EQ(store->watch([] {}), nullptr);

    const auto fake = FakeCalendarStore::make();
    fake->setCalendars({{"work", "Work", "Office", CalendarColor{1, 0, 0}}});
    CalendarStore::install(fake);
    EXPECT_EQ(store->authorizationStatus(), CalendarAuthorization::fullAccess);
    EXPECT_EQ(store->calendars().size(), 1u);
    int calls = 0;
    {
        // The subscription lives only in this block, so the first notification is counted and the
        // one after the block is not.
        const auto subscription = store->watch([&calls] { ++calls; });
        ASSERT_NE(subscription, nullptr);
        fake->notifyChanged();
    }
    fake->notifyChanged();
    EXPECT_EQ(calls, 1);

    // Installing null brings back the denied state and keeps the fake from leaking into later
    // tests.
    CalendarStore::install(nullptr);
    EXPECT_EQ(store->authorizationStatus(), CalendarAuthorization::denied);
}

TEST(CalendarStoreTests, TheFakeReadsOccurrencesThatOverlapTheWindow) {
    const auto fake = FakeCalendarStore::make();
    const Date start = Date::fromSecondsSince1970(1000);
    const Date end = Date::fromSecondsSince1970(2000);
    const auto occurrence = [](const char* id, double from, double to, const char* calendar = "a") {
        EventOccurrence made;
        made.itemIdentifier = id;
        made.startDate = Date::fromSecondsSince1970(from);
        made.endDate = Date::fromSecondsSince1970(to);
        made.calendarIdentifier = calendar;
        return made;
    };
    // Ends exactly where the window 1000 to 2000 starts, so it does not overlap.
    fake->addOccurrence(occurrence("before", 500, 1000));
    fake->addOccurrence(occurrence("across-start", 900, 1100));
    // Has no length, yet counts because it lies on the start of the window.
    fake->addOccurrence(occurrence("instant-at-start", 1000, 1000));
    fake->addOccurrence(occurrence("other-calendar", 1200, 1300, "b"));
    // Starts exactly at the window's end, which is exclusive.
    fake->addOccurrence(occurrence("at-end", 2000, 2100));
    std::vector<std::string> found;
    for (const EventOccurrence& item : fake->occurrences(start, end, {"a"})) {
        found.push_back(item.itemIdentifier);
    }
    EXPECT_EQ(found, (std::vector<std::string>{"across-start", "instant-at-start"}));
    ASSERT_EQ(fake->queries().size(), 1u);
    EXPECT_EQ(fake->queries()[0].calendarIdentifiers, std::vector<std::string>{"a"});
}

} // namespace
} // namespace platform
