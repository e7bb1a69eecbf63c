#include "TamselVoice/Theme/Appearance.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

#include "TamselVoice/State/Design/DaylightPaint.h"
#include "TamselVoice/State/Tracked.h"

namespace tamsel::app {
namespace {

// The theme's values are dynamic properties, which no class declares: only a widget's own list is looked
// through, not the names of every property its classes declare, as property() would on every ancestor.
QVariant inheritedThemeProperty(const QWidget* widget, const char* name) {
    for (const QWidget* current = widget; current != nullptr; current = current->parentWidget()) {
        if (current->dynamicPropertyNames().contains(name)) {
            return current->property(name);
        }
    }
    return {};
}

constexpr const char* kAppearanceProperty = "tamselAppearance";
constexpr const char* kContrastProperty = "tamselIncreasedContrast";
constexpr const char* kInsetProperty = "tamselDaylightInset";

// Observed, so a view that styled itself from it (painted words) renders again when it changes.
Tracked<bool>& appIncreasedContrast() {
    static ObservationRegistrar registrar;
    static Tracked<bool> increased{registrar, false};
    return increased;
}

void (*appearanceFollower)(QWidget* root) = nullptr;

} // namespace

Appearance ThemeEnvironment::appearance(const QWidget* widget) {
    QVariant value = inheritedThemeProperty(widget, kAppearanceProperty);
    return value.isValid() && value.toInt() == int(Appearance::dark) ? Appearance::dark : Appearance::light;
}

void ThemeEnvironment::setAppearance(QWidget* widget, Appearance appearance) {
    widget->setProperty(kAppearanceProperty, int(appearance));
    if (appearanceFollower != nullptr) {
        appearanceFollower(widget);
    }
    widget->update();
}

void ThemeEnvironment::setAppearanceFollower(void (*follower)(QWidget* root)) {
    appearanceFollower = follower;
}

bool ThemeEnvironment::increasedContrast(const QWidget* widget) {
    const QVariant own = inheritedThemeProperty(widget, kContrastProperty);
    if (own.isValid()) {
        return own.toBool();
    }
    return appIncreasedContrast().get();
}

void ThemeEnvironment::setAppIncreasedContrast(bool increased) {
    appIncreasedContrast().set(increased);
    if (qApp == nullptr) {
        return;
    }
    for (QWidget* widget : QApplication::allWidgets()) {
        widget->update();
    }
}

void ThemeEnvironment::setIncreasedContrast(QWidget* widget, bool increased) {
    widget->setProperty(kContrastProperty, increased);
    widget->update();
}

double ThemeEnvironment::daylightInset(const QWidget* widget) {
    QVariant value = inheritedThemeProperty(widget, kInsetProperty);
    return value.isValid() ? value.toDouble() : PageInset::defaultValue;
}

void ThemeEnvironment::setDaylightInset(QWidget* widget, double inset) {
    widget->setProperty(kInsetProperty, inset);
    widget->update();
}

} // namespace tamsel::app
