#pragma once

#include <memory>

#include "Platform/Input/AccessibilityTrust.h"

namespace platform {

class PortalClient;

// Trust in a Wayland session: the desktop's shortcut portal answers, so that the key tap can ask it for
// the shortcuts; whether it grants them is the tap's start. Typing into other applications is no part
// of it: without the remote-desktop grant, dictation copies instead of pasting.
class PortalAccessibilityTrust final : public AccessibilityTrust {
public:
    explicit PortalAccessibilityTrust(std::shared_ptr<PortalClient> client);
    bool isTrusted() override;
    // GNOME and KDE list the shortcut portal's grant per application under this name.
    std::string permissionName() const override { return "Global Shortcuts"; }

private:
    std::shared_ptr<PortalClient> client_;
};

} // namespace platform
