// Keys as the keysyms the desktops of a Wayland session type with.
#include <gtest/gtest.h>

#include "Platform/Desktop/Shared/XkbKeysyms.h"
#include "Platform/Input/VirtualKeyCodes.h"

namespace platform {
namespace {

TEST(XkbKeysymsTest, LettersAreTheirKeysAndBack) {
    // V sits at the ANSI key code 9.
    EXPECT_EQ(XkbKeysyms::keyCode('v'), 9);
    EXPECT_EQ(XkbKeysyms::keysym(9), 'v');
    EXPECT_EQ(XkbKeysyms::keysym(VirtualKeyCodes::leftControl), 0xffe3u);
    EXPECT_EQ(XkbKeysyms::keysym(255), std::nullopt);
}

} // namespace
} // namespace platform
