/*
 * Sets up a bare widget that only gets an object name.
 */
#include "TamselVoice/Views/MainWindow/MeetingsPage.h"

namespace tamsel::app {

MeetingsPage::MeetingsPage(AppState&, const WindowActions&, ConfirmDelete, QWidget* parent)
    : QWidget(parent) {
    setObjectName("meetings-page");
}

} // namespace tamsel::app
