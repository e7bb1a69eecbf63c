#pragma once

#include "Platform/Input/AccessibilityTrust.h"

namespace platform {

// Trust in a Wayland session, where nothing is granted ahead: reading the focused field takes only the
// accessibility bus, the shortcut portal's grant is the key tap's start (which fails without the portal),
// and typing into other applications is the text road's own grant (without it, dictation copies instead
// of pasting). So the field is read on every Wayland desktop, those without the shortcut portal too.
class PortalAccessibilityTrust final : public AccessibilityTrust {
public:
    bool isTrusted() override { return true; }
    // GNOME and KDE list the shortcut portal's grant per application under this name.
    std::string permissionName() const override { return "Global Shortcuts"; }
};

} // namespace platform
