#include "Platform/Desktop/DesktopInputServices.h"

#include <QGuiApplication>

#include <mutex>

#include "Platform/Accessibility/Accessibility.h"
#include "Platform/Accessibility/RunningApplications.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Desktop/ModuleAccessibility.h"
#include "Platform/Desktop/ModuleRunningApplications.h"
#include "Platform/Desktop/Portal/PortalAccessibilityTrust.h"
#include "Platform/Desktop/Portal/PortalClient.h"
#include "Platform/Desktop/Portal/PortalInterfaceWatch.h"
#include "Platform/Desktop/Portal/PortalRemoteDesktop.h"
#include "Platform/Desktop/QtPasteboard.h"
#include "Platform/Desktop/Wayland/DataControlPasteboard.h"
#include "Platform/Desktop/WaylandTextRoad.h"
#include "Platform/Desktop/X11/X11AccessibilityTrust.h"
#include "Platform/Desktop/X11/X11KeyTap.h"
#include "Platform/Desktop/X11/X11RunningApplications.h"
#include "Platform/Desktop/X11/X11SyntheticKeyboard.h"
#include "Platform/Desktop/X11/X11SystemShortcuts.h"
#include "Platform/Desktop/X11/XkbKeyboardLayout.h"
#include "Platform/Desktop/X11/XwaylandFocus.h"
#include "Platform/Input/AccessibilityTrust.h"
#include "Platform/Input/EventFlags.h"
#include "Platform/Input/KeyboardLayout.h"
#include "Platform/Input/KeysymChord.h"
#include "Platform/Input/Pasteboard.h"
#include "Platform/Input/SyntheticKeyboard.h"
#include "Platform/Input/SystemShortcuts.h"
#include "Platform/Input/XwaylandRoad.h"
#include "Platform/Log/Logger.h"

namespace platform {
namespace {

// A compositor's Xwayland takes the keymap of the seat's latest keyboard, which may be the virtual
// keyboard's, made for the text it typed, until the user's own keys are pressed again: without Ctrl, Shift
// and V it types no paste, and the words are typed instead.
bool typesPaste(X11SyntheticKeyboard& keys) {
    if (keys.hasKeys({Keysyms::v, EventFlags::control | EventFlags::shift})) {
        return true;
    }
    static std::once_flag logged;
    std::call_once(logged, [] {
        Logger("com.tamselvoice", "paste")
            .notice("xwayland paste road: the keymap Xwayland has now has no Ctrl, Shift or V key, so the "
                    "words are typed into its X client instead");
    });
    return false;
}

} // namespace

DesktopInputServices DesktopInputServices::install(PortalKeyTap::Bindings bindings, UserDefaults& defaults,
                                                   std::optional<QDBusConnection> bus) {
    DesktopInputServices services;
    services.session = chooseDesktopSession(defaults);
    Accessibility::install(std::make_shared<ModuleAccessibility>());
    if (services.session == DesktopSession::x11) {
        services.keyTap = std::make_shared<X11KeyTap>();
        services.shortcutRoad = [] { return ShortcutRoad::keyTap; };
        AccessibilityTrust::install(std::make_shared<X11AccessibilityTrust>());
        SyntheticKeyboard::install(std::make_shared<X11SyntheticKeyboard>());
        Pasteboard::install(std::make_shared<QtPasteboard>());
        Pasteboard::installPrimarySelection(std::make_shared<QtPasteboard>(QtPasteboard::Selection::primary));
        RunningApplications::install(std::make_shared<X11RunningApplications>());
        SystemShortcuts::install(std::make_shared<X11SystemShortcuts>());
        KeyboardLayout::install(std::make_shared<XkbKeyboardLayout>());
        return services;
    }
    const auto client = std::make_shared<PortalClient>(bus ? std::move(*bus) : QDBusConnection::sessionBus());
    const auto remoteDesktop = std::make_shared<PortalRemoteDesktop>(client, defaults);
    const auto portalKeyTap = std::make_shared<PortalKeyTap>(client, std::move(bindings), defaults);
    services.keyTap = portalKeyTap;
    const auto shortcutPortal = std::make_shared<PortalInterfaceWatch>(
        client->bus(), QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), ContinuousClock::shared(),
        shortcutPortalPause);
    services.shortcutRoad = [shortcutPortal] {
        return shortcutPortal->ask() == PortalInterfaceWatch::Answer::has ? ShortcutRoad::portal
                                                                          : ShortcutRoad::command;
    };
    services.awaitShortcutPortal = [shortcutPortal](std::stop_token stop) {
        return shortcutPortal->wait(stop);
    };
    services.desktopTriggers = [portalKeyTap] { return portalKeyTap->triggers(); };
    AccessibilityTrust::install(std::make_shared<PortalAccessibilityTrust>());
    const auto toolkitPasteboard = std::make_shared<QtPasteboard>();
    const WaylandTextRoad road = WaylandTextRoad::choose(remoteDesktop, toolkitPasteboard);
    SyntheticKeyboard::install(road.keyboard);
    Pasteboard::install(road.pasteboard);
    // On Xwayland the toolkit's clipboard is that server's CLIPBOARD, which its X clients paste from.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    std::shared_ptr<XwaylandFocus> focus;
    if (x11 != nullptr && x11->connection() != nullptr) {
        focus = std::make_shared<XwaylandFocus>(x11->connection());
        const auto keys = std::make_shared<X11SyntheticKeyboard>();
        const auto sessionClipboard = std::dynamic_pointer_cast<DataControlPasteboard>(road.pasteboard);
        XwaylandRoad xwayland{toolkitPasteboard, sessionClipboard, keys,
                              std::make_shared<X11RunningApplications>(),
                              [focus, keys] { return focus->xClientHasFocus() && typesPaste(*keys); }};
        // A compositor that offers no data control keeps this server's clipboard and its own in step
        // (mutter): its window manager reads a new owner's text as it takes the clipboard over.
        if (!sessionClipboard) {
            xwayland.awaitHandOn = [toolkitPasteboard](std::int64_t changeCount, int reads,
                                                       std::chrono::milliseconds patience) {
                return toolkitPasteboard->awaitWindowManagerReads(changeCount, reads, patience);
            };
        }
        XwaylandRoad::install(std::make_shared<const XwaylandRoad>(std::move(xwayland)));
    }
    // Terminals of the xterm family under Xwayland paste the primary selection.
    Pasteboard::installPrimarySelection(std::make_shared<QtPasteboard>(QtPasteboard::Selection::primary));
    // The app's windows are X clients of its Xwayland, whose focus the compositor's window manager moves
    // as it gives the keyboard to a window.
    RunningApplications::install(std::make_shared<ModuleRunningApplications>(
        AtSpiModule::shared(),
        focus ? ModuleRunningApplications::OwnWindowHasFocus([focus] { return focus->ownWindowHasFocus(); })
              : ModuleRunningApplications::OwnWindowHasFocus()));
    SystemShortcuts::install(nullptr);
    KeyboardLayout::install(nullptr);
    return services;
}

} // namespace platform
