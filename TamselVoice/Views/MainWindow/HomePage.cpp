/*
 * Builds an empty page widget, findable by its object name.
 */
#include "TamselVoice/Views/MainWindow/HomePage.h"

namespace tamsel::app {

HomePage::HomePage(AppState&, const WindowActions&, QWidget* parent) : QWidget(parent) {
    setObjectName("home-page");
}

} // namespace tamsel::app
