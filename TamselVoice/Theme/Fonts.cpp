#include "TamselVoice/Theme/Fonts.h"

#include <algorithm>

namespace tamsel::app {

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
    font.setPixelSize(std::max(1, int(pixelSize + 0.5)));
    font.setWeight(weight);
    return font;
}

} // namespace tamsel::app
