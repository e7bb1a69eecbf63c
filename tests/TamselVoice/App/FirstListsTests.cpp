// The store opened and the first lists read on a thread of their own, before the app's windows exist.
#include "TamselVoice/App/FirstLists.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>

#include "Core/Store/Store.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::app::testing {
namespace {

// The lists `first` hands over, waited for; none when they never come.
FirstLists::Lists handedLists(FirstLists& first) {
    std::promise<FirstLists::Lists> delivered;
    std::future<FirstLists::Lists> arrival = delivered.get_future();
    first.whenRead([&delivered](FirstLists::Lists read) { delivered.set_value(std::move(read)); });
    if (arrival.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the lists never came";
        return {};
    }
    return arrival.get();
}

TEST(FirstListsTest, TheStoreOpensAndTheListsHoldTheLatestFirstAsManyAsTheWindowShows) {
    const tamsel::testing::TemporaryDirectory home;
    {
        const Store store(home.path());
        for (int index = 0; index < 205; ++index) {
            Dictation dictation;
            dictation.id = platform::UUID::random();
            dictation.createdAt =
                platform::Date::fromMillisecondsSince1970(1'700'000'000'000 + index * 60'000LL);
            dictation.rawText = "number " + std::to_string(index);
            dictation.durationMs = 1000;
            store.insert(dictation);
        }
    }
    FirstLists first(home.path());
    const std::shared_ptr<Store> store = first.store();
    ASSERT_NE(store, nullptr);
    // Handed over once the store is open, whether the reading has ended or not.
    const FirstLists::Lists lists = handedLists(first);
    ASSERT_EQ(lists.dictations.size(), 200U);
    EXPECT_EQ(lists.dictations.front().rawText, "number 204");
    EXPECT_TRUE(lists.rows.empty());
    EXPECT_EQ(store->recentDictations(1, std::nullopt).front().rawText, "number 204");

    // And asked for as soon as the reader is made, before the reading has ended.
    FirstLists handed(home.path());
    const FirstLists::Lists read = handedLists(handed);
    ASSERT_EQ(read.dictations.size(), 200U);
    EXPECT_EQ(read.dictations.front().rawText, "number 204");
}

TEST(FirstListsTest, AStoreThatCannotOpenThrowsItsErrorAndTheListsAreNone) {
    const tamsel::testing::TemporaryDirectory home;
    const std::filesystem::path notAFolder = home.path() / "data";
    std::ofstream(notAFolder) << "a file where the data folder goes";
    FirstLists first(notAFolder);
    EXPECT_ANY_THROW(first.store());
    const FirstLists::Lists lists = handedLists(first);
    EXPECT_TRUE(lists.dictations.empty());
    EXPECT_TRUE(lists.rows.empty());
}

} // namespace
} // namespace tamsel::app::testing
