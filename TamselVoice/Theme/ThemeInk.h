#pragma once

class QWidget;

namespace tamsel::app {

class ThemeColor;

// A widget's text colour taken from the palette and kept in step with its appearance. Labels built once
// would otherwise keep the colour of the look they were made in; setting an appearance on an ancestor
// (ThemeEnvironment::setAppearance) resolves every inked widget beneath it again, and a widget checks
// its ink as it is polished, shown or given another parent, so one built before it sat in its window
// shows the window's look. Painting never changes it.
struct ThemeInk {
    static void set(QWidget* widget, const ThemeColor& colour, double opacity = 1);
    // The same for a text field's typed text.
    static void setTyped(QWidget* field, const ThemeColor& colour);
    // For a widget whose colour is chosen elsewhere from then on.
    static void clear(QWidget* widget);
    // Resolves the ink of `root` and of every widget under it for the appearance each one inherits.
    static void refresh(QWidget* root);
};

} // namespace tamsel::app
