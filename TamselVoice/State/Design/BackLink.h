#pragma once

#include <string>

#include "TamselVoice/State/WindowOrigin.h"

namespace tamsel::app {

// The back link's title for a detail page opened from `origin`: the section's name with its first
// letter upper-cased ("Dictations"), or "Search".
std::string backLinkTitle(const WindowOrigin& origin);

} // namespace tamsel::app
