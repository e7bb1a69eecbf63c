#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "Platform/Desktop/Wayland/WaylandConnection.h"
#include "Platform/Desktop/Wayland/WaylandVirtualKeyboard.h"
#include "tests/Support/PrivateDesktopTest.h"
#include "tests/Support/ScopedEnvironment.h"

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;
using Compositor = PrivateDesktop::Session;
using WaylandVirtualKeyboardTests = PrivateDesktopTest;
using TextTyping = platform::SyntheticKeyboard::TextTyping;

// Once the compositor is gone no key goes out: the keyboard says it cannot type, so that the words are
// copied, never handed on to a paste that its keys could not send either.
TEST_P(WaylandVirtualKeyboardTests, AKeyboardWhoseCompositorEndedCannotType) {
    ScopedEnvironment environment;
    environment.set("WAYLAND_DISPLAY", (desktop_->runtime() / desktop_->waylandDisplay()).string());
    const std::shared_ptr<platform::WaylandConnection> connection = platform::WaylandConnection::open();
    ASSERT_NE(connection, nullptr);
    connection->startDispatching();
    platform::WaylandVirtualKeyboard keyboard(connection);
    // No window takes text input: the keys go out.
    EXPECT_EQ(keyboard.typeText("Zwölf"), TextTyping::typed) << desktop_->logs();

    ASSERT_TRUE(desktop_->endCompositor(30s));
    EXPECT_EQ(keyboard.typeText("Zwölf"), TextTyping::cannotType);
}

INSTANTIATE_TEST_SUITE_P(Desktops, WaylandVirtualKeyboardTests, ::testing::Values(Compositor::sway),
                         PrivateDesktopTest::desktopName);

} // namespace
} // namespace tamsel::testing
