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

void applyInk(QWidget* widget) {
    QVariant ink =
        widget->property(ThemeEnvironment::appearance(widget) == Appearance::dark ? kDarkInk : kLightInk);
    if (!ink.isValid()) {
        return;
    }
    const QColor wanted = ink.value<QColor>();
    const QPalette::ColorRole role =
        widget->property(kTypedInk).toBool() ? QPalette::Text : QPalette::WindowText;
    if (widget->palette().color(role) != wanted) {
        QPalette palette = widget->palette();
        palette.setColor(role, wanted);
        widget->setPalette(palette);
    }
}

// Pages are often built before they sit in their window, so an inked widget checks its ink again when it
// is polished, shown or moved under another parent: the moments its inherited look can have changed
// unseen. Never as it paints: a palette set there asks for the next paint, and the app would redraw
// without end.
class InkFollower : public QObject {
public:
    static InkFollower* instance() {
        // Never destroyed: widgets may outlive any owner it could be given. Until the first ink there is
        // nothing a change of look must resolve again.
        static auto* follower = [] {
            ThemeEnvironment::setAppearanceFollower(&ThemeInk::refresh);
            return new InkFollower();
        }();
        return follower;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::Show:
        case QEvent::ParentChange:
            applyInk(static_cast<QWidget*>(watched));
            break;
        default:
            break;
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
    if (!widget->property(kTypedInk).toBool()) {
        // Inside a button a label would take the button's text role and miss its colour. Set once: setting
        // a role asks for a repaint.
        widget->setForegroundRole(QPalette::WindowText);
    }
    applyInk(widget);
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
    applyInk(root);
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        applyInk(widget);
    }
}

} // namespace tamsel::app
