#pragma once

#include <QWidget>

#include "TamselVoice/State/MainWindow/DeleteConfirmation.h"
#include "TamselVoice/State/MainWindow/WindowActions.h"

namespace tamsel::app {

class AppState;

// The page of the recorded meetings by day; empty for now.
class MeetingsPage : public QWidget {
public:
    MeetingsPage(AppState& state, const WindowActions& actions, ConfirmDelete confirmDelete,
                 QWidget* parent = nullptr);
};

} // namespace tamsel::app
