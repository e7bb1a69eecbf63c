#include "TamselVoice/Theme/Fonts.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>

namespace tamsel::app {

double Fonts::logicalDotsPerInch() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
}

double Fonts::pixelSize(const QFont& font) {
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * logicalDotsPerInch() / 72.0;
}

QFont Fonts::system(double pixelSize, QFont::Weight weight, Design design) {
    QFont font;
    switch (design) {
    case Design::standard:
        font.setFamily("sans-serif");
        font.setStyleHint(QFont::SansSerif);
        break;
    case Design::serif:
        font.setFamily("serif");
        font.setStyleHint(QFont::Serif);
        break;
    case Design::monospaced:
        font.setFamily("monospace");
        font.setStyleHint(QFont::Monospace);
        break;
    }
    // QFont takes whole pixels only; a size like 14.5 is given in points at the screens' logical resolution,
    // which the font turns back into exactly that many pixels.
    font.setPointSizeF(std::max(pixelSize, 1.0) * 72.0 / Fonts::logicalDotsPerInch());
    font.setWeight(weight);
    return font;
}

} // namespace tamsel::app
