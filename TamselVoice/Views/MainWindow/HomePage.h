#pragma once

#include <QWidget>

#include "TamselVoice/State/MainWindow/DeleteConfirmation.h"
#include "TamselVoice/State/MainWindow/WindowActions.h"

namespace tamsel::app {

class AppState;

// The page of the user's day; empty for now.
class HomePage : public QWidget {
public:
    HomePage(AppState& state, const WindowActions& actions, QWidget* parent = nullptr);
};

} // namespace tamsel::app
