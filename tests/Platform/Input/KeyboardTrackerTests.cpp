/*
 * Checks the mapping between evdev codes and the key codes the program uses, and the tracker that
 * turns raw presses and releases into key events. The mapping test runs one table through both
 * directions and then round-trips the whole evdev range. The tracker tests each build their own
 * KeyboardTracker and read the type and event of the update that press or release returns. A
 * tracker remembers which keys are held, so the order of calls within a test is part of what is
 * checked.
 */
#include <gtest/gtest.h>

#include "Platform/Input/EventFlags.h"
#include "Platform/Input/KeyboardTracker.h"
#include "Platform/Input/VirtualKeyCodes.h"

namespace platform {
namespace {

namespace codes = VirtualKeyCodes;

TEST(VirtualKeyCodesTests, KeysKeepTheirANSIPositionOrTakeTheirEvdevCodePlus256) {
    const std::vector<std::pair<int, std::int64_t>> cases{
        {30, 0},                   // A
        {37, 40},                  // K
        {2, 18},                   // 1
        {57, codes::space},        // Space
        {1, codes::escape},        // Escape
        {110, 114},                // Insert takes Help's code
        {111, 117},                // Delete is forward delete
        {105, 123},                // Left
        {59, 122},                 // F1
        {190, 90},                 // F20
        {29, codes::leftControl},  // Left Ctrl
        {97, codes::rightControl}, // Right Ctrl
        {56, codes::leftOption},   // Left Alt
        {100, codes::rightOption}, // Right Alt (AltGr)
        {125, codes::leftCommand}, // Left Super
        {126, codes::rightCommand},
        {58, codes::capsLock},
        {113, 256 + 113}, // Mute has no ANSI position
        {86, 256 + 86},   // the ISO key left of Z neither
    };
    for (const auto& [evdev, keyCode] : cases) {
        EXPECT_EQ(codes::fromEvdev(evdev), keyCode) << evdev;
        EXPECT_EQ(codes::toEvdev(keyCode), evdev) << evdev;
    }
    // Getting the same number back for the whole range shows that no two evdev codes share a key
    // code. The dereference also needs fromEvdev to have a result for each code below
    // evdevCodeCount.
    for (int evdev = 0; evdev < codes::evdevCodeCount; ++evdev) {
        EXPECT_EQ(codes::toEvdev(*codes::fromEvdev(evdev)), evdev);
    }
    EXPECT_EQ(codes::fromEvdev(-1), std::nullopt);
    EXPECT_EQ(codes::fromEvdev(codes::evdevCodeCount), std::nullopt);
    // fn never comes from an evdev keyboard; a positioned key never reports its unpositioned code.
    EXPECT_EQ(codes::toEvdev(codes::fn), std::nullopt);
    // 30 is A, which maps to 0, so 286 has no evdev code even though it lies inside the offset
    // range.
    EXPECT_EQ(codes::toEvdev(256 + 30), std::nullopt);
    EXPECT_EQ(codes::toEvdev(-5), std::nullopt);
    EXPECT_EQ(codes::toEvdev(1 << 20), std::nullopt);
}

TEST(KeyboardTrackerTests, ModifierKeysChangeTheFlagsWithTheirDeviceBits) {
    KeyboardTracker keyboard;
    auto update = keyboard.press(codes::rightControl);
    EXPECT_EQ(update.type, KeyEventType::flagsChanged);
    // The flags combine the general control bit with a bit for the physical key: 0x2000 for the
    // right one, 0x1 for the left.
    EXPECT_EQ(update.event, (KeyEvent{codes::rightControl, EventFlags::control | 0x2000, false}));

    update = keyboard.press(codes::leftControl);
    EXPECT_EQ(update.event.flags, EventFlags::control | 0x2000 | 0x1);
    // Only 0x2000 goes away here; the general control bit must stay while the left key is still
    // held.
    update = keyboard.release(codes::rightControl);
    EXPECT_EQ(update.type, KeyEventType::flagsChanged);
    EXPECT_EQ(update.event.flags, EventFlags::control | 0x1);

    keyboard.press(codes::leftShift);
    keyboard.press(codes::rightCommand);
    // An ordinary key leaves the flags alone and carries those of the modifiers held at that
    // moment.
    update = keyboard.press(40);
    EXPECT_EQ(update.type, KeyEventType::keyDown);
    EXPECT_EQ(update.event,
              (KeyEvent{40, EventFlags::control | 0x1 | EventFlags::shift | 0x2 | EventFlags::command | 0x10,
                        false}));
}

TEST(KeyboardTrackerTests, APressOfAHeldKeyIsItsAutoRepeat) {
    KeyboardTracker keyboard;
    EXPECT_FALSE(keyboard.press(0).event.autorepeat);
    EXPECT_TRUE(keyboard.isDown(0));
    EXPECT_TRUE(keyboard.press(0).event.autorepeat);
    const auto up = keyboard.release(0);
    EXPECT_EQ(up.type, KeyEventType::keyUp);
    EXPECT_FALSE(keyboard.isDown(0));
    // The release cleared the held state, so this press counts as a first one again.
    EXPECT_FALSE(keyboard.press(0).event.autorepeat);
}

TEST(KeyboardTrackerTests, CapsLockChangesNoFlagsAndUnknownKeysStillReport) {
    KeyboardTracker keyboard;
    const auto caps = keyboard.press(codes::capsLock);
    EXPECT_EQ(caps.type, KeyEventType::flagsChanged);
    EXPECT_EQ(caps.event.flags, 0u);
    // A key released that was down before anyone watched, and codes beyond every keyboard.
    EXPECT_EQ(keyboard.release(12).type, KeyEventType::keyUp);
    EXPECT_EQ(keyboard.press(1 << 20).type, KeyEventType::keyDown);
    // Codes outside the tracked range are not remembered as held, so even a second press without a
    // release is no auto-repeat.
    EXPECT_FALSE(keyboard.press(1 << 20).event.autorepeat);
    EXPECT_EQ(keyboard.press(-3).type, KeyEventType::keyDown);
    keyboard.press(codes::leftOption);
    // A reset forgets held keys without any release, so the flags have to drop to 0 along with
    // them.
    keyboard.reset();
    EXPECT_EQ(keyboard.flags(), 0u);
    EXPECT_FALSE(keyboard.isDown(codes::leftOption));
}

} // namespace
} // namespace platform
