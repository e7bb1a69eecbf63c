/*
 * Checks when a tracked value tells a scope that read it. A scope run through
 * withObservationTracking hears at most once about later changes to the fields it read, and has to
 * run again to hear more. An equal set on Tracked is silent, while modify and AlwaysTracked tell
 * regardless. The fields of one test share a registrar, and plain counters record the callbacks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TamselVoice/State/Observation.h"
#include "TamselVoice/State/Tracked.h"

namespace tamsel::app {
namespace {

TEST(ObservationTest, EqualAssignmentIsSilentAndDifferentNotifiesOnce) {
    ObservationRegistrar registrar;
    Tracked<std::vector<int>> rows(registrar, {1, 2});
    int told = 0;
    withObservationTracking([&] { rows.get(); }, [&] { ++told; });
    rows.set({1, 2});
    EXPECT_EQ(told, 0);
    rows.set({1, 3});
    rows.set({1, 4});
    // The first change, to {1, 3}, used up the callback; {1, 4} is stored but tells nobody.
    EXPECT_EQ(told, 1);
    EXPECT_EQ(rows.get(), (std::vector<int>{1, 4}));
}

TEST(ObservationTest, InPlaceChangeAndAlwaysTrackedNotifyEvenWhenEqual) {
    ObservationRegistrar registrar;
    Tracked<std::vector<int>> ids(registrar, {7});
    AlwaysTracked<int> origin(registrar, 1);
    int idsTold = 0;
    int originTold = 0;
    withObservationTracking([&] { ids.get(); }, [&] { ++idsTold; });
    withObservationTracking([&] { origin.get(); }, [&] { ++originTold; });
    // The edit does nothing, yet it must still tell.
    ids.modify([](std::vector<int>&) {});
    origin.set(1);
    EXPECT_EQ(idsTold, 1);
    EXPECT_EQ(originTold, 1);
}

TEST(ObservationTest, ScopeReadingTwoChangedFieldsIsToldOnceAndOnlyForWhatItRead) {
    ObservationRegistrar registrar;
    Tracked<int> first(registrar, 0);
    Tracked<int> second(registrar, 0);
    Tracked<int> unread(registrar, 0);
    int told = 0;
    const int sum = withObservationTracking([&] { return first.get() + second.get(); }, [&] { ++told; });
    EXPECT_EQ(sum, 0);
    unread.set(5);
    EXPECT_EQ(told, 0);
    first.set(1);
    second.set(2);
    EXPECT_EQ(told, 1);
    // Reads outside a scope subscribe nobody.
    first.get();
    first.set(3);
    EXPECT_EQ(told, 1);
}

TEST(ObservationTest, NoneToNoneIsNoChange) {
    ObservationRegistrar registrar;
    Tracked<std::optional<std::string>> notice(registrar, std::nullopt);
    int told = 0;
    const auto observe = [&] { withObservationTracking([&] { notice.get(); }, [&] { ++told; }); };
    observe();
    notice.set(std::nullopt);
    EXPECT_EQ(told, 0);
    notice.set("Copied");
    EXPECT_EQ(told, 1);
    // Subscribes again, because the telling above ended the first subscription; without this the
    // count would stay at 1.
    observe();
    notice.set(std::nullopt);
    EXPECT_EQ(told, 2);
}

} // namespace
} // namespace tamsel::app
