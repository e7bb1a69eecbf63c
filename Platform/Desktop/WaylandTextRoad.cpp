#include "Platform/Desktop/WaylandTextRoad.h"

#include <chrono>
#include <thread>

#include "Platform/Accessibility/RunningApplications.h"
#include "Platform/Desktop/Portal/PortalPasteboard.h"
#include "Platform/Desktop/Portal/PortalRemoteDesktop.h"
#include "Platform/Desktop/Portal/PortalSyntheticKeyboard.h"
#include "Platform/Desktop/Wayland/DataControlPasteboard.h"
#include "Platform/Desktop/Wayland/WaylandConnection.h"
#include "Platform/Desktop/Wayland/WaylandSeatKeyboard.h"
#include "Platform/Desktop/Wayland/WaylandVirtualKeyboard.h"
#include "Platform/Desktop/X11/XkbKeyboardLayout.h"
#include "Platform/Log/Logger.h"

namespace platform {
namespace {

// How often the accessibility bus is asked whether a window has the new keyboard's focus.
constexpr auto focusPoll = std::chrono::milliseconds(20);

} // namespace

WaylandTextRoad WaylandTextRoad::choose(std::shared_ptr<PortalRemoteDesktop> remoteDesktop,
                                        std::shared_ptr<Pasteboard> toolkitPasteboard) {
    const Logger logger("com.tamselvoice", "paste");
    const std::shared_ptr<WaylandConnection> connection = WaylandConnection::open();
    WaylandTextRoad road;
    const bool dataControl = connection && connection->dataControlManager() && connection->seat();
    std::string typing;
    PortalSyntheticKeyboard::SeatHasKeyboard seatHasKeyboard;
    if (connection && connection->seat()) {
        seatHasKeyboard =
            [seat = std::make_shared<WaylandSeatKeyboard>(connection)](std::chrono::milliseconds patience) {
                if (!seat->awaitKeyboard(patience)) {
                    return false;
                }
                // Announced, the keyboard is the windows' once the focused one has bound it and been told it
                // has the focus, which its accessibility tree shows.
                const auto deadline = std::chrono::steady_clock::now() + patience;
                const std::shared_ptr<RunningApplications> applications = RunningApplications::installed();
                while (patience.count() > 0 && !applications->frontmost() &&
                       std::chrono::steady_clock::now() < deadline) {
                    std::this_thread::sleep_for(focusPoll);
                }
                return true;
            };
    }
    const bool virtualKeyboard = connection && connection->virtualKeyboardManager() && connection->seat();
    if (virtualKeyboard) {
        road.keyboard = std::make_shared<WaylandVirtualKeyboard>(connection);
        typing =
            "typed through the compositor's virtual keyboard (it offers zwp_virtual_keyboard_manager_v1)";
    } else if (dataControl) {
        // A portal's keysyms lose what its layout lacks; a clipboard read back through data control is the
        // one the window pastes from, so the portal's keys paste from it.
        road.keyboard = std::make_shared<PortalSyntheticKeyboard>(remoteDesktop, nullptr, seatHasKeyboard);
        typing = "pasted from the Wayland clipboard, read back through data control, with the remote desktop "
                 "portal's keys (the compositor offers no virtual keyboard)";
    } else {
        // The app's Xwayland keeps the keymap of the seat, whose keys the portal's keysyms are typed on.
        road.keyboard = std::make_shared<PortalSyntheticKeyboard>(
            remoteDesktop,
            [layout = std::make_shared<XkbKeyboardLayout>()](std::uint32_t keysym) {
                return layout->typesKeysym(keysym);
            },
            seatHasKeyboard);
        typing = connection ? "typed through the remote desktop portal where the layout has a key for each "
                              "character, and a long text pasted with its keys, from its clipboard or "
                              "Xwayland's (the compositor offers no virtual keyboard)"
                            : "typed through the remote desktop portal where the layout has a key for each "
                              "character, and a long text pasted with its keys, from its clipboard or "
                              "Xwayland's (no Wayland compositor answers)";
    }
    if (!virtualKeyboard) {
        // The desktop's prompt shows at the launch, which the user expects, not over the first dictation.
        remoteDesktop->askNow();
    }
    std::string copying;
    if (dataControl) {
        road.pasteboard = std::make_shared<DataControlPasteboard>(connection);
        copying = "the Wayland clipboard through data control";
    } else {
        road.pasteboard =
            std::make_shared<PortalPasteboard>(std::move(remoteDesktop), std::move(toolkitPasteboard));
        copying = "the remote desktop portal's clipboard (the compositor offers no data control)";
    }
    logger.notice("wayland text road: dictation is {}; where it cannot be typed it is copied to {}",
                  log::pub(typing), log::pub(copying));
    return road;
}

} // namespace platform
