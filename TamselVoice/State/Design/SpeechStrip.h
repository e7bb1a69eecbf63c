#pragma once

#include <optional>
#include <vector>

#include "Platform/Foundation/Date.h"
#include "TamselVoice/State/SpeechSpan.h"

namespace tamsel::app {

// Who spoke when over [start, end], as bars for a strip 44 points high: each bin of time gets a bar,
// orange where the user spoke at least as long as the others, grey otherwise. The drawing is
// Views/Design/SpeechStripView; this is the arithmetic.
struct SpeechStrip {
    struct Bar {
        double x = 0;
        double height = 0;
        bool you = false;

        friend bool operator==(const Bar&, const Bar&) = default;
    };
    struct Chart {
        // Seconds per bin.
        double unit = 1;
        int binCount = 0;
        // The now marker's x, the drawing's width without `now`.
        double nowX = 0;
        std::vector<Bar> bars;
    };

    static constexpr double height = 44;
    static constexpr double centreY = 22;
    static constexpr double barWidth = 2;
    // Bins are this long whenever the strip covers the present.
    static constexpr double unitWithNow = 210;

    // One pass over `spans`, in any order; spans outside the interval are ignored, crossing ones clipped.
    static Chart chart(const std::vector<SpeechSpan>& spans, const platform::Date& start,
                       const platform::Date& end, const std::optional<platform::Date>& now, double width);
    // Where the now marker's label is centred: nowX kept 19 points inside both edges (the left one wins
    // on a strip narrower than 38).
    static double nowLabelCentreX(double nowX, double width);
};

} // namespace tamsel::app
