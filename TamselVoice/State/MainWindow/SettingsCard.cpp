/*
 * Computes the centred frame of the settings card from the area around it.
 */
#include "TamselVoice/State/MainWindow/SettingsCard.h"

#include <algorithm>

namespace tamsel::app {

platform::Rect SettingsCard::frame(const platform::Rect& area, double preferredWidth,
                                   double preferredHeight) {
    // An area 1400 by 800 gives a target of 1040 and a card of 1040 by 640; at width 800 the
    // target is 860, but the 48 of margins leave 752.
    const double targetWidth = std::min(std::max(preferredWidth, area.width - 360), 1200.0);
    const double width = std::min(std::max(area.width - 48, 0.0), targetWidth);
    const double height = std::min(std::max(area.height - 48, 0.0), preferredHeight);
    const double midX = area.x + area.width / 2;
    const double midY = area.y + area.height / 2;
    return platform::Rect{midX - width / 2, midY - height / 2, width, height};
}

} // namespace tamsel::app
