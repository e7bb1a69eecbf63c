/*
 * Creates an empty named widget; the state and delete confirmation go unused.
 */
#include "TamselVoice/Views/MainWindow/DictationsPage.h"

namespace tamsel::app {

DictationsPage::DictationsPage(AppState&, ConfirmDelete, QWidget* parent) : QWidget(parent) {
    setObjectName("dictations-page");
}

} // namespace tamsel::app
