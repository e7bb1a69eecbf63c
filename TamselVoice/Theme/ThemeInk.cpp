#include "TamselVoice/Theme/ThemeInk.h"

#include <QColor>
#include <QPalette>
#include <QVariant>
#include <QWidget>

#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Palette.h"

namespace tamsel::app {
namespace {

constexpr const char* kLightInk = "tamselInkLight";
constexpr const char* kDarkInk = "tamselInkDark";

QColor withOpacity(QColor colour, double opacity) {
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

void paintInk(QWidget* widget) {
    QVariant ink = widget->property(
        ThemeEnvironment::appearance(widget) == Appearance::dark ? kDarkInk : kLightInk);
    if (!ink.isValid()) {
        return;
    }
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, ink.value<QColor>());
    widget->setPalette(palette);
    // Inside a button a label would take the button's text role and miss its colour.
    widget->setForegroundRole(QPalette::WindowText);
}

} // namespace

void ThemeInk::set(QWidget* widget, const ThemeColor& colour, double opacity) {
    // Both are kept, so a later change of look needs only the widget and not the colour's name.
    widget->setProperty(kLightInk, withOpacity(colour.resolve(Appearance::light), opacity));
    widget->setProperty(kDarkInk, withOpacity(colour.resolve(Appearance::dark), opacity));
    paintInk(widget);
}

void ThemeInk::clear(QWidget* widget) {
    widget->setProperty(kLightInk, QVariant());
    widget->setProperty(kDarkInk, QVariant());
}

void ThemeInk::refresh(QWidget* root) {
    paintInk(root);
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        paintInk(widget);
    }
}

} // namespace tamsel::app
