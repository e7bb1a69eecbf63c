/*
 * Feeds simulated key events to the active ShortcutRecorder and checks what it reports through its
 * two callbacks. The fixture begins a recording before each test; press() and release() let a
 * KeyboardTracker build the event, and deliver() passes it to the recorder. The bool that comes
 * back says whether the recorder consumed the event. The active recorder is reached through static
 * functions, so TearDown ends it before the next test begins its own.
 */
#include <gtest/gtest.h>

#include "Core/Dictation/Shortcuts/ShortcutRecorder.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Input/EventFlags.h"
#include "Platform/Input/KeyboardTracker.h"
#include "tests/Core/Dictation/Shortcuts/ShortcutTestKeys.h"

namespace tamsel {
namespace {

namespace keys = testing::keys;

namespace flags = platform::EventFlags;
using platform::KeyEventType;

// A keyboard typing into the active recorder; what it recorded, as text forms, and its cancels.
class ShortcutRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both callbacks capture this, so the recording must be ended while the fixture still
        // exists.
        ShortcutRecorder::begin([this](const Shortcut& shortcut) { recorded.push_back(shortcut.spec()); },
                                [this] { ++cancels; });
    }
    void TearDown() override { ShortcutRecorder::end(); }

    bool press(std::int64_t keyCode) { return deliver(keyboard.press(keyCode)); }
    bool release(std::int64_t keyCode) { return deliver(keyboard.release(keyCode)); }
    // Asks for the active recorder on each event, so it must not be called after end(), when
    // active() is null.
    bool deliver(const platform::KeyboardTracker::Update& update) {
        return ShortcutRecorder::active()->handle(update.type, update.event);
    }

    // One tracker sees both presses and releases, as an event's flags depend on the modifiers
    // still held.
    platform::KeyboardTracker keyboard;
    std::vector<std::string> recorded;
    int cancels = 0;
};

TEST_F(ShortcutRecorderTest, AModifierPressedAndReleasedAloneIsRecorded) {
    EXPECT_FALSE(press(keys::rightAlt));
    // A press decides nothing yet, since another key may follow; the release is what makes it a
    // lone modifier.
    EXPECT_TRUE(recorded.empty());
    EXPECT_FALSE(release(keys::rightAlt));
    EXPECT_EQ(recorded, std::vector<std::string>{"right-opt"});
}

TEST_F(ShortcutRecorderTest, TwoModifiersTogetherRecordNothing) {
    press(keys::rightAlt);
    press(keys::leftShift);
    // Right Alt is now held by itself again, but having been combined with Shift it must not count
    // as pressed alone.
    release(keys::leftShift);
    release(keys::rightAlt);
    EXPECT_TRUE(recorded.empty());
}

TEST_F(ShortcutRecorderTest, AKeyIsRecordedOnItsPressWithTheModifiersHeld) {
    press(keys::leftSuper);
    EXPECT_TRUE(press(keys::k));
    EXPECT_EQ(recorded, std::vector<std::string>{"cmd+k"});
    // Its auto-repeat is consumed but recorded once; the release and the modifier record nothing more.
    EXPECT_TRUE(press(keys::k));
    EXPECT_TRUE(release(keys::k));
    release(keys::leftSuper);
    EXPECT_EQ(recorded, std::vector<std::string>{"cmd+k"});
}

TEST_F(ShortcutRecorderTest, EscapeAloneCancelsAndWithModifiersIsACandidate) {
    EXPECT_TRUE(press(keys::escape));
    release(keys::escape);
    EXPECT_EQ(cancels, 1);
    press(keys::leftShift);
    // With Shift held, Escape goes to the record callback and the cancel count stays at 1. The
    // recorder reports such a candidate even though Shortcut::refusal turns Escape down.
    press(keys::escape);
    EXPECT_EQ(recorded, std::vector<std::string>{"shift+escape"});
    EXPECT_EQ(cancels, 1);
}

TEST_F(ShortcutRecorderTest, OnlyFnsFlagChangesAreConsumed) {
    auto recorder = ShortcutRecorder::active();
    // Events built by hand: code 63 with the fn bit is the press, without it the release. Both are
    // consumed, whereas the changes of Right Alt are let through.
    EXPECT_TRUE(recorder->handle(KeyEventType::flagsChanged, {63, flags::secondaryFn, false}));
    EXPECT_TRUE(recorder->handle(KeyEventType::flagsChanged, {63, 0, false}));
    EXPECT_EQ(recorded, std::vector<std::string>{"fn"});
    // Caps Lock is no modifier key of a shortcut.
    EXPECT_FALSE(recorder->handle(KeyEventType::flagsChanged, {57, 0, false}));
}

TEST_F(ShortcutRecorderTest, BeginningAgainCancelsTheRecordingInProgress) {
    int announced = 0;
    auto observation = platform::NotificationCenter::defaultCenter().addObserver(
        std::string(ShortcutRecorder::activeChanged), [&] { ++announced; });
    auto first = ShortcutRecorder::active();
    int secondCancels = 0;
    ShortcutRecorder::begin([](const Shortcut&) {}, [&] { ++secondCancels; });
    EXPECT_EQ(cancels, 1);
    EXPECT_NE(ShortcutRecorder::active(), first);
    ShortcutRecorder::end();
    EXPECT_EQ(ShortcutRecorder::active(), nullptr);
    // end() drops a recording without calling its cancel callback; only a replacement or Escape
    // cancels. TearDown then calls end() once more with nothing active.
    EXPECT_EQ(secondCancels, 0);
    // The observer was added after SetUp's begin(), so it counts one post for the replacement and
    // one for end(). Replacing a recorder is a single change, not two.
    EXPECT_EQ(announced, 2);
}

} // namespace
} // namespace tamsel
