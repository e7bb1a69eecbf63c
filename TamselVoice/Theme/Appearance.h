#pragma once

class QWidget;

namespace tamsel::app {

// The light or dark look a window is drawn in. Each window carries its own, so one panel can be dark
// while the rest of the app is light; the app shell sets the app's on its windows.
enum class Appearance { light, dark };

// The appearance and the increased-contrast choice are dynamic properties that widgets inherit from the
// nearest ancestor that sets them, like the view framework's environment values.
struct ThemeEnvironment {
    static Appearance appearance(const QWidget* widget);
    static void setAppearance(QWidget* widget, Appearance appearance);
    // Called with the widget whose appearance was just set, before it redraws. What is drawn in step
    // with the appearance (the text inks) registers here, so the appearance knows nothing of it.
    static void setAppearanceFollower(void (*follower)(QWidget* root));
    // The nearest ancestor's choice, else the app's (the desktop's preference), else off.
    static bool increasedContrast(const QWidget* widget);
    static void setIncreasedContrast(QWidget* widget, bool increased);
    // The app-wide choice every window without its own follows, the ones made later too; redraws them.
    static void setAppIncreasedContrast(bool increased);
    // The leading inset of page columns (68 unless a container sets another).
    static double daylightInset(const QWidget* widget);
    static void setDaylightInset(QWidget* widget, double inset);
};

} // namespace tamsel::app
