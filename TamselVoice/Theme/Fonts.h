#pragma once

#include <QFont>

namespace tamsel::app {

// The system font in its three designs, sized in device-independent pixels, fractions kept: fontconfig's
// sans-serif, serif and monospace.
struct Fonts {
    enum class Design { standard, serif, monospaced };
    static QFont system(double pixelSize, QFont::Weight weight = QFont::Normal,
                        Design design = Design::standard);
    // The size `font` is drawn at, in device-independent pixels.
    static double pixelSize(const QFont& font);

private:
    static double logicalDotsPerInch();
};

} // namespace tamsel::app
