/*
 * Sets up a bare widget that only gets an object name.
 */
#include "TamselVoice/Views/MainWindow/SearchPage.h"

namespace tamsel::app {

SearchPage::SearchPage(AppState&, const WindowActions&, ConfirmDelete, QWidget* parent) : QWidget(parent) {
    setObjectName("search-page");
}

} // namespace tamsel::app
