#include "TamselVoice/Theme/ThemeInk.h"

#include <QColor>
#include <QEvent>
#include <QObject>
#include <QPalette>
#include <QVariant>
#include <QWidget>

#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Palette.h"

namespace tamsel::app {
namespace {

constexpr const char* kLightInk = "tamselInkLight";
constexpr const char* kDarkInk = "tamselInkDark";
constexpr const char* kTypedInk = "tamselInkTyped";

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
    const QColor wanted = ink.value<QColor>();
    const QPalette::ColorRole role = widget->property(kTypedInk).toBool() ? QPalette::Text : QPalette::WindowText;
    if (widget->palette().color(role) != wanted) {
        QPalette palette = widget->palette();
        palette.setColor(role, wanted);
        widget->setPalette(palette);
    }
    if (role == QPalette::WindowText) {
        // Inside a button a label would take the button's text role and miss its colour.
        widget->setForegroundRole(QPalette::WindowText);
    }
}

// Pages are often built before they sit in their window, so an inked widget checks its ink again as it
// paints (before its own drawing reads the palette) and when it moves under another parent.
class InkFollower : public QObject {
public:
    static InkFollower* instance() {
        // Never destroyed: widgets may outlive any owner it could be given.
        static auto* follower = new InkFollower();
        return follower;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint || event->type() == QEvent::ParentChange) {
            paintInk(static_cast<QWidget*>(watched));
        }
        return false;
    }
};

} // namespace

void ThemeInk::set(QWidget* widget, const ThemeColor& colour, double opacity) {
    // Both are kept, so a later change of look needs only the widget and not the colour's name.
    widget->setProperty(kLightInk, withOpacity(colour.resolve(Appearance::light), opacity));
    widget->setProperty(kDarkInk, withOpacity(colour.resolve(Appearance::dark), opacity));
    widget->installEventFilter(InkFollower::instance());
    paintInk(widget);
}

void ThemeInk::setTyped(QWidget* field, const ThemeColor& colour) {
    field->setProperty(kTypedInk, true);
    set(field, colour);
}

void ThemeInk::clear(QWidget* widget) {
    widget->setProperty(kLightInk, QVariant());
    widget->setProperty(kDarkInk, QVariant());
    widget->setProperty(kTypedInk, QVariant());
    widget->removeEventFilter(InkFollower::instance());
}

void ThemeInk::refresh(QWidget* root) {
    paintInk(root);
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        paintInk(widget);
    }
}

} // namespace tamsel::app
