/*
 * Checks the cloud switches against a defaults store on a file in a temporary directory. A switch
 * counts as on unless its stored value plainly says off, so a missing or odd value leaves it on.
 */
#include "Core/Cloud/CloudSwitches.h"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/UserDefaults.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel {
namespace {

TEST(CloudSwitchesTest, BothAreOnUntilTurnedOffEachOnItsOwn) {
    testing::TemporaryDirectory directory;
    platform::UserDefaults store(directory.path() / "defaults.json");
    EXPECT_TRUE(CloudSwitches::isEnabled(CloudSwitches::cleanupKey, store));
    EXPECT_TRUE(CloudSwitches::isEnabled(CloudSwitches::notesKey, store));

    CloudSwitches::set(CloudSwitches::notesKey, false, store);
    EXPECT_FALSE(CloudSwitches::isEnabled(CloudSwitches::notesKey, store));
    EXPECT_TRUE(CloudSwitches::isEnabled(CloudSwitches::cleanupKey, store));
    EXPECT_EQ(store.object("vesk.meetingNotes"), nlohmann::json(false));
    // Setting one switch writes its own key; the other stays absent and is on by default.
    EXPECT_FALSE(store.object("vesk.cleanupDictation").has_value());

    CloudSwitches::set(CloudSwitches::notesKey, true, store);
    EXPECT_TRUE(CloudSwitches::isEnabled(CloudSwitches::notesKey, store));
}

TEST(CloudSwitchesTest, OnlyBooleansAndTheNumbersZeroAndOneAreRead) {
    testing::TemporaryDirectory directory;
    platform::UserDefaults store(directory.path() / "defaults.json");
    // Off is read from false, 0 or 0.0. Other numbers such as 2 or 0.5, text (even "false"), null,
    // lists and objects are not read as a switch, so the default of on applies.
    const struct {
        nlohmann::json stored;
        bool enabled;
    } cases[] = {
        {true, true},
        {false, false},
        {0, false},
        {1, true},
        {0.0, false},
        {2, true},
        {-1, true},
        {0.5, true},
        {"x", true},
        {"false", true},
        {nullptr, true},
        {nlohmann::json::array({false}), true},
        {nlohmann::json::object(), true},
    };
    for (const auto& row : cases) {
        store.set(CloudSwitches::cleanupKey, row.stored);
        EXPECT_EQ(CloudSwitches::isEnabled(CloudSwitches::cleanupKey, store), row.enabled)
            << row.stored.dump();
    }
}

} // namespace
} // namespace tamsel
