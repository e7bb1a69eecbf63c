// Chords in the shortcut portal's trigger syntax, and keys as the keysyms the portals type with.
#include <gtest/gtest.h>

#include "Platform/Desktop/Portal/PortalKeysyms.h"
#include "Platform/Input/EventFlags.h"
#include "Platform/Input/VirtualKeyCodes.h"

namespace platform {
namespace {

namespace flags = EventFlags;

struct TriggerCase {
    KeyChord chord;
    const char* trigger;
};

const TriggerCase portalTriggerCases[] = {
    {{VirtualKeyCodes::rightControl, 0}, "Control_R"},
    {{VirtualKeyCodes::space, flags::control | flags::option}, "CTRL+ALT+space"},
    {{40, flags::command | flags::shift}, "SHIFT+LOGO+k"},
    {{96, 0}, "F5"},
    {{18, flags::control}, "CTRL+1"},
    // A key code that no key has.
    {{255, flags::control}, ""},
};

TEST(PortalKeysymsTest, ChordsReadInTheTriggerSyntax) {
    for (const TriggerCase& entry : portalTriggerCases) {
        EXPECT_EQ(PortalKeysyms::trigger(entry.chord), entry.trigger) << entry.chord.keyCode;
    }
}

TEST(PortalKeysymsTest, LettersAreTheirKeysAndBack) {
    // V sits at the ANSI key code 9.
    EXPECT_EQ(PortalKeysyms::keyCode('v'), 9);
    EXPECT_EQ(PortalKeysyms::keysym(9), 'v');
    EXPECT_EQ(PortalKeysyms::keysym(VirtualKeyCodes::leftControl), 0xffe3u);
    EXPECT_EQ(PortalKeysyms::keysym(255), std::nullopt);
}

} // namespace
} // namespace platform
