#pragma once

#include <string>
#include <string_view>

#include "Platform/Foundation/Date.h"
#include "TamselVoice/State/SidebarSection.h"

namespace tamsel::app {

// What the painted page header shows for a section and a date: which picture, how dark, and how the
// words over it are coloured. The drawing itself is Views/Design/DaylightPaintView.
struct DaylightPaint {
    // "dawn" (5-7), "morning" (8-10), "midday" (11-13), "afternoon" (14-16), "golden" (17-19), "night".
    static std::string_view band(const platform::Date& date);
    static std::string_view bandOfHour(int hour);
    // "golden" and "night": words painted over them are light.
    static bool isDarkBand(std::string_view band);

    // "Daylight" for home and about, "Daylight/<section>" for the others.
    static std::string pictureFolder(SidebarSection section);
    // The picture's cache key and resource path below ":/": the folder, "/", the band.
    static std::string pictureKey(SidebarSection section, const platform::Date& date);
    // The black laid over the picture in the dark appearance: 0.28 over the dark bands, 0.42 otherwise.
    static double darkOverlayOpacity(std::string_view band);
    // Where the fade into the page colour starts, as a fraction of the paint's height.
    static constexpr double fadeStart = 0.45;
};

// How painted words look at `date`: white with a shadow over a dark picture (any band in the dark
// appearance, the dark bands in the light one), the palette's text colours otherwise.
struct PaintedWordsStyle {
    bool onPaint = false;
    // Of white on paint; off paint the colour is t1 (primary) or t2 (secondary) at full opacity.
    double opacity = 1;

    static PaintedWordsStyle at(const platform::Date& date, bool secondary, bool darkAppearance,
                                bool increasedContrast);
    // The shadow on paint: black at 0.65, blur radius 2, offset (0, 1).
    static constexpr double shadowOpacity = 0.65;
    static constexpr double shadowRadius = 2;
    static constexpr double shadowOffsetY = 1;
};

// The leading inset of page columns unless a container sets another, their widest column and their
// trailing padding.
struct PageInset {
    static constexpr double defaultValue = 68;
    static constexpr double maximumColumnWidth = 960;
    static constexpr double trailing = 48;
};

} // namespace tamsel::app
