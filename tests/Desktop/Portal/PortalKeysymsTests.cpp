// Chords in the shortcut portal's trigger syntax.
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

// Flags joined with | carry no order, so the order in the text is the trigger's own: command |
// shift still reads SHIFT+LOGO.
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
        // A key code without a key gives an empty text even with control held, not a bare "CTRL+".
        // The key code is printed to tell which row failed.
        EXPECT_EQ(PortalKeysyms::trigger(entry.chord), entry.trigger) << entry.chord.keyCode;
    }
}

} // namespace
} // namespace platform
