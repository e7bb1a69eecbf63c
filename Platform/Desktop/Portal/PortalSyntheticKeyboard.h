#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "Platform/Input/SyntheticKeyboard.h"

namespace platform {

class PortalRemoteDesktop;

// Keystrokes through the remote-desktop portal's keyboard, sent as keysyms that the desktop types with
// its own layout. Unavailable where the portal is missing or the user refused it. The portal does not
// tell which modifiers the user holds, so none are lifted.
class PortalSyntheticKeyboard final : public SyntheticKeyboard {
public:
    // Whether the user's layout has a key for the keysym.
    using LayoutHas = std::function<bool(std::uint32_t keysym)>;
    // Whether the compositor's seat has a keyboard that windows bind to, waiting up to the patience for
    // one.
    using SeatHasKeyboard = std::function<bool(std::chrono::milliseconds patience)>;

    // Without `layoutHas` text is pasted, not typed: a desktop that drops the keysyms its layout lacks or
    // reorders a run of them (KDE's) pastes from a clipboard the app can read back instead. With it, a
    // short text is typed where the layout has a key for each character, and copied where it lacks one:
    // the desktop (GNOME's) would drop that character. A long one is pasted, from the portal's clipboard
    // where the keyboard's desktop shares it with its windows, and typed where it does not (a paste
    // through another clipboard the desktop hands its windows lands it sooner: pastesSooner).
    // With `seatHasKeyboard`, keys wait for a seat that has no keyboard yet to gain the session's.
    explicit PortalSyntheticKeyboard(std::shared_ptr<PortalRemoteDesktop> remoteDesktop,
                                     LayoutHas layoutHas = {}, SeatHasKeyboard seatHasKeyboard = {});

    bool isAvailable() override;
    // The keysym as it is, with the modifiers' keysyms around it: the desktop finds its key in the user's
    // layout.
    void type(const KeysymChord& chord) override;
    // Each character as its keysym (XkbKeysyms::textKeysym), which the desktop types on a key of the
    // user's layout; each key is sent once the portal has taken the one before it.
    TextTyping typeText(const std::string& text) override;
    // A long text, where the layout decides what is typed.
    bool pastesSooner(const std::string& text) override;
    TextRoad typingRoad() const override { return TextRoad::portalTyping; }
    // What became of the desktop's prompt where it left no keyboard.
    std::string unavailableReason() override;
    std::optional<bool> portalClipboardShared() override;

private:
    // A seat without a keyboard of its own (a headless or remote session) gains the session's only at its
    // first key, and windows bind to it once the seat announces it: keys before that are lost.
    void awaitSeatKeyboard();

    std::shared_ptr<PortalRemoteDesktop> remoteDesktop_;
    const LayoutHas layoutHas_;
    const SeatHasKeyboard seatHasKeyboard_;
};

} // namespace platform
