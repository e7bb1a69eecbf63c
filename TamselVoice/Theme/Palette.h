#pragma once

#include <cstdint>

#include <QColor>

#include "TamselVoice/Theme/Appearance.h"

namespace tamsel::app {

// One named colour: its value in the dark and in the light appearance (the same for fixed colours).
class ThemeColor {
public:
    constexpr ThemeColor(std::uint32_t dark, std::uint32_t light, double darkAlpha = 1, double lightAlpha = 1)
        : dark_(dark), light_(light), darkAlpha_(darkAlpha), lightAlpha_(lightAlpha) {}
    static constexpr ThemeColor fixed(std::uint32_t rgb) { return ThemeColor(rgb, rgb); }

    // The sRGB colour for `appearance`, resolved each time it is drawn.
    QColor resolve(Appearance appearance) const;

private:
    std::uint32_t dark_;
    std::uint32_t light_;
    double darkAlpha_;
    double lightAlpha_;
};

// The app's fifteen colours. Views take every colour from here.
struct Palette {
    // The accent: the user's own speech, now markers, record dots.
    static constexpr ThemeColor orange = ThemeColor::fixed(0xFF9F0A);
    // Accent-coloured text on page backgrounds, darker in the light appearance.
    static constexpr ThemeColor orangeText{0xFF9F0A, 0xB04A00};
    // Near-black for text and marks on the accent.
    static constexpr ThemeColor ink = ThemeColor::fixed(0x171311);
    static constexpr ThemeColor page{0x17191B, 0xF5F6F4};
    static constexpr ThemeColor side{0x17191B, 0xF5F6F4};
    static constexpr ThemeColor t1{0xECEFF0, 0x151A1E};
    static constexpr ThemeColor t2{0xA1A9AE, 0x5B646B};
    static constexpr ThemeColor t3{0x737C82, 0x8A9399};
    static constexpr ThemeColor others{0x5E676D, 0xA3ACB2};
    static constexpr ThemeColor glass{0xFFFFFF, 0x000000, 0.07, 0.045};
    static constexpr ThemeColor glassEdge{0xFFFFFF, 0x000000, 0.1, 0.08};
    static constexpr ThemeColor selected{0xFFFFFF, 0x14283C, 0.08, 0.08};
    static constexpr ThemeColor segment{0xFFFFFF, 0xFFFFFF, 0.12, 0.95};
    static constexpr ThemeColor stage = ThemeColor::fixed(0x343437);
    static constexpr ThemeColor chatSheet{0x3D3D3D, 0xFFFFFF};
};

} // namespace tamsel::app
