/*
 * Checks the generated Wayland client code against each live compositor in two stages. The globals
 * the compositor announces are first compared, by name and version, with a table of what is
 * expected of it; then the offered ones are bound and sent a few requests, most of them through
 * one shared seat. Requests are only queued when called, so a rejected one shows up at the closing
 * roundtrip and not at its own line.
 */
#include <wayland-client.h>

#include <cstdint>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Desktop/Wayland/Protocols/input-method-unstable-v2-client-protocol.h"
#include "Platform/Desktop/Wayland/Protocols/virtual-keyboard-unstable-v1-client-protocol.h"
#include "Platform/Desktop/Wayland/Protocols/wlr-data-control-unstable-v1-client-protocol.h"
#include "tests/Support/PlainWaylandClient.h"
#include "tests/Support/PrivateDesktopTest.h"
#include "tests/Support/Protocols/kwin-fake-input-client-protocol.h"

namespace tamsel::testing {
namespace {

using Compositor = PrivateDesktop::Session;
using WaylandProtocolsTests = PrivateDesktopTest;

// The protocol code made from the tree's descriptions is what each compositor speaks: every interface
// the app (or the tests' key presses) binds is offered where it is expected, at least at the version the
// description holds, and a request of each reaches the compositor without a protocol error, which a
// request with a wrong number or kind of arguments would raise. (The typing tests send the virtual
// keyboard's keymap and keys.)
TEST_P(WaylandProtocolsTests, TheGeneratedInterfacesAreTheOnesTheCompositorOffers) {
    PlainWaylandClient connection(*desktop_);
    ASSERT_NE(connection.display(), nullptr);
    const std::map<std::string, std::uint32_t>& offered = connection.versions();

    const bool sway = GetParam() == Compositor::sway;
    const bool kwin = GetParam() == Compositor::kwin;
    // On mutter both flags are false, so none of the four may be offered there.
    const struct {
        const wl_interface& interface;
        bool expected;
    } protocols[] = {
        {zwp_virtual_keyboard_manager_v1_interface, sway},
        {zwp_input_method_manager_v2_interface, sway},
        {zwlr_data_control_manager_v1_interface, sway || kwin},
        {org_kde_kwin_fake_input_interface, kwin},
    };
    for (const auto& [interface, expected] : protocols) {
        const auto version = offered.find(interface.name);
        // This fails both ways: when an expected interface is missing and when an unexpected one
        // appears.
        EXPECT_EQ(version != offered.end(), expected) << interface.name;
        if (version != offered.end()) {
            // A newer compositor passes; an older one would lack requests or events that the
            // generated code knows.
            EXPECT_GE(version->second, static_cast<std::uint32_t>(interface.version)) << interface.name;
        }
    }
    // The seat is bound without a condition below, so the test has to stop here if there is none.
    ASSERT_TRUE(offered.contains(wl_seat_interface.name));
    auto* seat = connection.bind<wl_seat>(wl_seat_interface);

    // The blocks go by what is offered, not by the table, so an interface that turns up
    // unexpectedly still has its requests tried.
    if (offered.contains(zwp_virtual_keyboard_manager_v1_interface.name)) {
        auto* manager =
            connection.bind<zwp_virtual_keyboard_manager_v1>(zwp_virtual_keyboard_manager_v1_interface);
        auto* keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
        zwp_virtual_keyboard_v1_destroy(keyboard);
        zwp_virtual_keyboard_manager_v1_destroy(manager);
    }
    if (offered.contains(zwp_input_method_manager_v2_interface.name)) {
        auto* manager = connection.bind<zwp_input_method_manager_v2>(zwp_input_method_manager_v2_interface);
        auto* inputMethod = zwp_input_method_manager_v2_get_input_method(manager, seat);
        zwp_input_method_v2_destroy(inputMethod);
        zwp_input_method_manager_v2_destroy(manager);
    }
    if (offered.contains(zwlr_data_control_manager_v1_interface.name)) {
        auto* manager = connection.bind<zwlr_data_control_manager_v1>(zwlr_data_control_manager_v1_interface);
        auto* device = zwlr_data_control_manager_v1_get_data_device(manager, seat);
        auto* source = zwlr_data_control_manager_v1_create_data_source(manager);
        // The source is offered a type but never set as a selection, so the session's clipboard
        // keeps its contents.
        zwlr_data_control_source_v1_offer(source, "text/plain;charset=utf-8");
        zwlr_data_control_source_v1_destroy(source);
        // A null source is allowed by the protocol and clears the primary selection; the request
        // exists only from version 2 of the interface.
        zwlr_data_control_device_v1_set_primary_selection(device, nullptr);
        zwlr_data_control_device_v1_destroy(device);
        zwlr_data_control_manager_v1_destroy(manager);
    }
    if (offered.contains(org_kde_kwin_fake_input_interface.name)) {
        auto* fakeInput = connection.bind<org_kde_kwin_fake_input>(org_kde_kwin_fake_input_interface);
        org_kde_kwin_fake_input_authenticate(fakeInput, "Tamsel Voice tests", "checks the protocol");
        org_kde_kwin_fake_input_destroy(fakeInput);
    }
    // The seat goes last because the managers above take it as an argument.
    wl_seat_destroy(seat);
    // The compositor handles requests in order, so its answer to this roundtrip comes after it has
    // dealt with all those above. A protocol error among them makes the roundtrip return -1 and
    // leaves a nonzero error on the display.
    EXPECT_GE(wl_display_roundtrip(connection.display()), 0);
    EXPECT_EQ(wl_display_get_error(connection.display()), 0) << desktop_->logs();
}

INSTANTIATE_TEST_SUITE_P(Desktops, WaylandProtocolsTests,
                         ::testing::Values(Compositor::sway, Compositor::kwin, Compositor::mutter),
                         PrivateDesktopTest::desktopName);

} // namespace
} // namespace tamsel::testing
