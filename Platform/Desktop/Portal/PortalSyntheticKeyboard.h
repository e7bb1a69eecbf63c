#pragma once

#include <memory>

#include "Platform/Input/SyntheticKeyboard.h"

namespace platform {

class PortalRemoteDesktop;

// Keystrokes through the remote-desktop portal's keyboard, sent as keysyms that the desktop types with
// its own layout. Unavailable where the portal is missing or the user refused it. The portal does not
// tell which modifiers the user holds, so none are lifted.
class PortalSyntheticKeyboard final : public SyntheticKeyboard {
public:
    // Without `typesText` text is pasted, not typed: a desktop that drops the keysyms its layout lacks or
    // reorders a run of them (KDE's) pastes from a clipboard the app can read back instead.
    explicit PortalSyntheticKeyboard(std::shared_ptr<PortalRemoteDesktop> remoteDesktop,
                                     bool typesText = true);

    bool isAvailable() override;
    // The key that types the letter in the US layout; the desktop finds it in the user's own.
    std::optional<std::int64_t> keyCode(char character) override;
    void type(std::int64_t keyCode, std::uint64_t modifiers) override;
    // Each character as its keysym (PortalKeysyms::textKeysym), which the desktop types on a key of the
    // user's layout or, for a character the layout lacks, on a key it lends the character.
    bool typeText(const std::string& text) override;

private:
    std::shared_ptr<PortalRemoteDesktop> remoteDesktop_;
    const bool typesText_;
};

} // namespace platform
