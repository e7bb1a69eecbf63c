#pragma once

#include "Platform/Net/LinkOpener.h"

namespace platform {

// Opens links through QDesktopServices, which on Linux runs xdg-open with the link as one argument (no
// shell) or asks the desktop portal inside a sandbox. Install it with LinkOpener::install once the
// application object exists; use it on that object's thread.
class QtLinkOpener final : public LinkOpener {
public:
    bool open(const std::string& link) override;
};

} // namespace platform
