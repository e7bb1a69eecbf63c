/*
 * Unpacks the 0xRRGGBB value kept for the asked appearance into a QColor, so 0xB04A00 gives 176,
 * 74, 0.
 */
#include "TamselVoice/Theme/Palette.h"

namespace tamsel::app {

QColor ThemeColor::resolve(Appearance appearance) const {
    bool dark = appearance == Appearance::dark;
    std::uint32_t rgb = dark ? dark_ : light_;
    QColor color(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
    color.setAlphaF(float(dark ? darkAlpha_ : lightAlpha_));
    return color;
}

} // namespace tamsel::app
