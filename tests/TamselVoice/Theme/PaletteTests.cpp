// The palette's values in both appearances.
#include "TamselVoice/Theme/Palette.h"

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

// Compares each listed colour with its written value in both appearances. A deliberate change to
// the palette has to be made in this table too, and the name in each row tells which one failed.
TEST(PaletteTest, EveryMemberResolvesToItsDarkAndLightValue) {
    struct Member {
        const char* name;
        ThemeColor color;
        QColor dark;
        QColor light;
    };
    // Splits 0xRRGGBB into channels: 0xFF9F0A becomes 255, 159 and 10. The top channel needs no
    // mask as long as the value has no bits above the lowest 24.
    auto rgba = [](unsigned rgb, double alpha = 1) {
        QColor color(int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
        color.setAlphaF(float(alpha));
        return color;
    };
    for (const Member& member : {
             Member{"orange", Palette::orange, rgba(0xFF9F0A), rgba(0xFF9F0A)},
             Member{"orangeText", Palette::orangeText, rgba(0xFF9F0A), rgba(0xB04A00)},
             Member{"ink", Palette::ink, rgba(0x171311), rgba(0x171311)},
             Member{"page", Palette::page, rgba(0x17191B), rgba(0xF5F6F4)},
             Member{"side", Palette::side, rgba(0x17191B), rgba(0xF5F6F4)},
             Member{"t1", Palette::t1, rgba(0xECEFF0), rgba(0x151A1E)},
             Member{"t2", Palette::t2, rgba(0xA1A9AE), rgba(0x5B646B)},
             Member{"t3", Palette::t3, rgba(0x737C82), rgba(0x8A9399)},
             Member{"others", Palette::others, rgba(0x5E676D), rgba(0xA3ACB2)},
             Member{"glass", Palette::glass, rgba(0xFFFFFF, 0.07), rgba(0x000000, 0.045)},
             Member{"glassEdge", Palette::glassEdge, rgba(0xFFFFFF, 0.1), rgba(0x000000, 0.08)},
             Member{"selected", Palette::selected, rgba(0xFFFFFF, 0.08), rgba(0x14283C, 0.08)},
             Member{"segment", Palette::segment, rgba(0xFFFFFF, 0.12), rgba(0xFFFFFF, 0.95)},
             Member{"stage", Palette::stage, rgba(0x343437), rgba(0x343437)},
             Member{"chatSheet", Palette::chatSheet, rgba(0x3D3D3D), rgba(0xFFFFFF)},
         }) {
        // Comparing the packed form reduces alpha to 8 bits on both sides, so tiny floating-point
        // differences do not matter.
        EXPECT_EQ(member.color.resolve(Appearance::dark).rgba(), member.dark.rgba()) << member.name;
        EXPECT_EQ(member.color.resolve(Appearance::light).rgba(), member.light.rgba()) << member.name;
    }
    // Translucent, not an opaque grey.
    QColor glass = Palette::glass.resolve(Appearance::light);
    // rgb() reports an opaque alpha byte whatever the colour's own alpha, so that byte is masked
    // off before comparing with black.
    EXPECT_EQ(glass.rgb() & 0xFFFFFF, 0U);
    // Alpha may be off by one 8-bit step, about 0.004, as a fraction such as 0.045 has no exact
    // stored value.
    EXPECT_NEAR(glass.alphaF(), 0.045, 1.0 / 255);
}

} // namespace
} // namespace tamsel::app
