#include "Platform/Desktop/Portal/PortalSyntheticKeyboard.h"

#include <vector>

#include "Platform/Desktop/Portal/PortalKeysyms.h"
#include "Platform/Desktop/Portal/PortalRemoteDesktop.h"
#include "Platform/Foundation/Utf8.h"

namespace platform {

PortalSyntheticKeyboard::PortalSyntheticKeyboard(std::shared_ptr<PortalRemoteDesktop> remoteDesktop,
                                                 bool typesText)
    : remoteDesktop_(std::move(remoteDesktop)), typesText_(typesText) {}

bool PortalSyntheticKeyboard::isAvailable() {
    return remoteDesktop_->keyboardGranted();
}

std::optional<std::int64_t> PortalSyntheticKeyboard::keyCode(char character) {
    if (character < 'a' || character > 'z') {
        return std::nullopt;
    }
    // Latin letters' keysyms are their ASCII codes.
    return PortalKeysyms::keyCode(static_cast<std::uint32_t>(character));
}

void PortalSyntheticKeyboard::type(std::int64_t keyCode, std::uint64_t modifiers) {
    const std::optional<std::uint32_t> keysym = PortalKeysyms::keysym(keyCode);
    if (!keysym || !remoteDesktop_->keyboardGranted()) {
        return;
    }
    std::vector<std::uint32_t> held;
    for (const PortalKeysyms::ModifierKeysym& modifier : PortalKeysyms::modifierKeysyms()) {
        if ((modifiers & modifier.flag) != 0) {
            remoteDesktop_->sendKeysym(modifier.keysym, true);
            held.push_back(modifier.keysym);
        }
    }
    remoteDesktop_->sendKeysym(*keysym, true);
    remoteDesktop_->sendKeysym(*keysym, false);
    for (auto modifier = held.rbegin(); modifier != held.rend(); ++modifier) {
        remoteDesktop_->sendKeysym(*modifier, false);
    }
}

bool PortalSyntheticKeyboard::typeText(const std::string& text) {
    if (!typesText_ || !remoteDesktop_->keyboardGranted()) {
        return false;
    }
    std::vector<std::uint32_t> keysyms;
    for (const char32_t character : codePoints(text)) {
        if (const std::optional<std::uint32_t> keysym = PortalKeysyms::textKeysym(character)) {
            keysyms.push_back(*keysym);
        }
    }
    return remoteDesktop_->typeKeysyms(keysyms);
}

} // namespace platform
