#include "TamselVoice/Theme/Appearance.h"

#include <QVariant>
#include <QWidget>

#include "TamselVoice/State/Design/DaylightPaint.h"
#include "TamselVoice/Theme/ThemeInk.h"

namespace tamsel::app {
namespace {

QVariant inheritedThemeProperty(const QWidget* widget, const char* name) {
    for (const QWidget* current = widget; current != nullptr; current = current->parentWidget()) {
        QVariant value = current->property(name);
        if (value.isValid()) {
            return value;
        }
    }
    return {};
}

constexpr const char* kAppearanceProperty = "tamselAppearance";
constexpr const char* kContrastProperty = "tamselIncreasedContrast";
constexpr const char* kInsetProperty = "tamselDaylightInset";

} // namespace

Appearance ThemeEnvironment::appearance(const QWidget* widget) {
    QVariant value = inheritedThemeProperty(widget, kAppearanceProperty);
    return value.isValid() && value.toInt() == int(Appearance::dark) ? Appearance::dark : Appearance::light;
}

void ThemeEnvironment::setAppearance(QWidget* widget, Appearance appearance) {
    widget->setProperty(kAppearanceProperty, int(appearance));
    ThemeInk::refresh(widget);
    widget->update();
}

bool ThemeEnvironment::increasedContrast(const QWidget* widget) {
    return inheritedThemeProperty(widget, kContrastProperty).toBool();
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
