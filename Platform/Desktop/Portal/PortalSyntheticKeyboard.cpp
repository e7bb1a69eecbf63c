#include "Platform/Desktop/Portal/PortalSyntheticKeyboard.h"

#include <vector>

#include <xkbcommon/xkbcommon-keysyms.h>

#include "Platform/Desktop/Portal/PortalKeysyms.h"
#include "Platform/Desktop/Portal/PortalRemoteDesktop.h"
#include "Platform/Desktop/Shared/XkbKeysyms.h"
#include "Platform/Foundation/Utf8.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// The seat announces the session's keyboard as soon as the compositor has handled the first key.
constexpr auto seatKeyboardPatience = 2s;
// Each key waits for the portal's answer to the one before (some 1.4 to 1.9 ms a character on GNOME, so
// this many land within 250 ms): a longer text is pasted with one Ctrl+V, which lands 500 characters in
// some 20 ms, from the portal's clipboard where the session shares it, else from one the desktop hands
// its windows, and typed whole where there is none.
constexpr std::size_t longestTypedText = 120;

} // namespace

PortalSyntheticKeyboard::PortalSyntheticKeyboard(std::shared_ptr<PortalRemoteDesktop> remoteDesktop,
                                                 LayoutHas layoutHas, SeatHasKeyboard seatHasKeyboard)
    : remoteDesktop_(std::move(remoteDesktop)), layoutHas_(std::move(layoutHas)),
      seatHasKeyboard_(std::move(seatHasKeyboard)) {}

void PortalSyntheticKeyboard::awaitSeatKeyboard() {
    if (!seatHasKeyboard_ || seatHasKeyboard_(0ms)) {
        return;
    }
    // A lone Shift types nothing and starts no shortcut.
    remoteDesktop_->sendKeysym(XKB_KEY_Shift_L, true);
    remoteDesktop_->sendKeysym(XKB_KEY_Shift_L, false);
    seatHasKeyboard_(seatKeyboardPatience);
}

bool PortalSyntheticKeyboard::isAvailable() {
    return remoteDesktop_->keyboardGranted();
}

std::string PortalSyntheticKeyboard::unavailableReason() {
    return remoteDesktop_->refusal();
}

std::optional<bool> PortalSyntheticKeyboard::portalClipboardShared() {
    return remoteDesktop_->startedSessionSharesClipboard();
}

void PortalSyntheticKeyboard::type(const KeysymChord& chord) {
    if (!remoteDesktop_->keyboardGranted()) {
        return;
    }
    awaitSeatKeyboard();
    std::vector<std::uint32_t> held;
    for (const PortalKeysyms::ModifierKeysym& modifier : PortalKeysyms::modifierKeysyms()) {
        if ((chord.modifiers & modifier.flag) != 0) {
            remoteDesktop_->sendKeysym(modifier.keysym, true);
            held.push_back(modifier.keysym);
        }
    }
    remoteDesktop_->sendKeysym(chord.keysym, true);
    remoteDesktop_->sendKeysym(chord.keysym, false);
    for (auto modifier = held.rbegin(); modifier != held.rend(); ++modifier) {
        remoteDesktop_->sendKeysym(*modifier, false);
    }
}

bool PortalSyntheticKeyboard::pastesSooner(const std::string& text) {
    return layoutHas_ && codePoints(text).size() > longestTypedText;
}

SyntheticKeyboard::TextTyping PortalSyntheticKeyboard::typeText(const std::string& text) {
    if (!layoutHas_) {
        return TextTyping::notTyped;
    }
    if (!remoteDesktop_->keyboardGranted()) {
        return TextTyping::cannotType;
    }
    // Pasted here only from the portal's clipboard, the one the desktop hands its windows from the app.
    if (pastesSooner(text) && remoteDesktop_->clipboardGranted()) {
        return TextTyping::notTyped;
    }
    const std::vector<char32_t> characters = codePoints(text);
    std::vector<std::uint32_t> keysyms;
    for (const char32_t character : characters) {
        if (const std::optional<std::uint32_t> keysym = XkbKeysyms::textKeysym(character)) {
            // Checked before any key goes out, so that a text is typed whole or not at all.
            if (!layoutHas_(*keysym)) {
                return TextTyping::cannotType;
            }
            keysyms.push_back(*keysym);
        }
    }
    awaitSeatKeyboard();
    return remoteDesktop_->typeKeysyms(keysyms) ? TextTyping::typed : TextTyping::cannotType;
}

} // namespace platform
