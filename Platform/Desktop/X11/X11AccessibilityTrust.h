#pragma once

#include "Platform/Input/AccessibilityTrust.h"

namespace platform {

// On X11 the process may watch and type when $DISPLAY opens and offers XInput 2.1 (the session's raw
// keyboard) and XTest (synthetic keys). The accessibility bus is no part of it: reading the focused
// field without it fails softly.
class X11AccessibilityTrust final : public AccessibilityTrust {
public:
    bool isTrusted() override;
};

} // namespace platform
