#pragma once

#include "Platform/Foundation/Geometry.h"

namespace tamsel::app {

// Where the settings card lies over the dimmed window content.
struct SettingsCard {
    // The card's preferred size from the main window.
    static constexpr double preferredWidth = 860;
    static constexpr double preferredHeight = 640;

    // The card's frame in `area` (the window content's layout rectangle): 180 of dimmed margin on each
    // side as the window grows, never narrower than the preferred width (unless the area is narrower than
    // that plus 48), never wider than 1200, never taller than the preferred height, and always at least 24
    // clear of the area's edges; centred.
    static platform::Rect frame(const platform::Rect& area,
                                double preferredWidth = SettingsCard::preferredWidth,
                                double preferredHeight = SettingsCard::preferredHeight);
};

} // namespace tamsel::app
