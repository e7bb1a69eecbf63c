#include <gtest/gtest.h>

#include "tests/Support/ChildProcess.h"
#include "tests/Support/PrivateDesktopTest.h"
#include "tests/Support/ProcessSpawn.h"

namespace tamsel::testing {
namespace {

using Compositor = PrivateDesktop::Session;

using WaylandDesktopTests = PrivateDesktopTest;

// The desktops differ in what they give an app: data-control (wl-copy) on sway and KWin, not on mutter;
// the remote-desktop portal on KDE and GNOME, not on sway's portal. A fixture that mixed up back ends or
// reached the test's own display would show a different set.
TEST_P(WaylandDesktopTests, StandsUpWithOnlyItsOwnPortalAndXwayland) {
    EXPECT_FALSE(desktop_->xDisplay().empty()) << desktop_->logs();
    EXPECT_TRUE(desktop_->busNameOwned("org.freedesktop.portal.Desktop"));

    const ProcessResult remoteDesktop = runProcess(
        "/usr/bin/dbus-send",
        {"--bus=" + desktop_->busAddress(), "--print-reply", "--dest=org.freedesktop.portal.Desktop",
         "/org/freedesktop/portal/desktop", "org.freedesktop.DBus.Properties.Get",
         "string:org.freedesktop.portal.RemoteDesktop", "string:version"},
        {});
    EXPECT_EQ(remoteDesktop.status == 0, GetParam() != Compositor::sway) << remoteDesktop.error;

    // wl-copy leaves a child serving the clipboard, which would hold a captured output open.
    const bool copied = runToSuccess({"wl-copy", "earlier clipboard"},
                                     {desktop_->environment(), desktop_->home() / "wl-copy.log", {}});
    EXPECT_EQ(copied, GetParam() != Compositor::mutter);
    if (copied) {
        const ProcessResult pasted =
            runProcess("/usr/bin/wl-paste", {"--no-newline"}, environmentChanges(desktop_->environment()));
        EXPECT_EQ(pasted.output, "earlier clipboard") << pasted.error;
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, WaylandDesktopTests,
                         ::testing::Values(Compositor::sway, Compositor::kwin, Compositor::mutter),
                         PrivateDesktopTest::desktopName);

} // namespace
} // namespace tamsel::testing
