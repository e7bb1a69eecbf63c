#include "TamselVoice/Views/Design/PaintedWords.h"

#include <QGraphicsDropShadowEffect>
#include <QWidget>

#include "TamselVoice/State/Design/DaylightPaint.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Theme/ThemeInk.h"

namespace tamsel::app {

void PaintedWords::apply(QWidget* label, const platform::Date& date, bool secondary) {
    // The words take their colour from the day's paint from now on, not from the palette ink.
    ThemeInk::clear(label);
    Appearance appearance = ThemeEnvironment::appearance(label);
    PaintedWordsStyle style = PaintedWordsStyle::at(date, secondary, appearance == Appearance::dark,
                                                    ThemeEnvironment::increasedContrast(label));
    QColor ink;
    if (style.onPaint) {
        ink = QColor(Qt::white);
        ink.setAlphaF(float(style.opacity));
    } else {
        ink = (secondary ? Palette::t2 : Palette::t1).resolve(appearance);
    }
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, ink);
    colours.setColor(QPalette::Text, ink);
    label->setPalette(colours);
    if (!style.onPaint) {
        label->setGraphicsEffect(nullptr);
        return;
    }
    auto* shadow = new QGraphicsDropShadowEffect(label);
    QColor shadowColor(Qt::black);
    shadowColor.setAlphaF(float(PaintedWordsStyle::shadowOpacity));
    shadow->setColor(shadowColor);
    // Qt's blur radius spreads further than a shadow radius in points; twice it reads alike.
    shadow->setBlurRadius(PaintedWordsStyle::shadowRadius * 2);
    shadow->setOffset(0, PaintedWordsStyle::shadowOffsetY);
    label->setGraphicsEffect(shadow);
}

} // namespace tamsel::app
