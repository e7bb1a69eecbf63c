#pragma once

#include <QWidget>

#include "TamselVoice/State/MainWindow/WindowActions.h"

namespace tamsel::app {

class AppState;

// Where the search page's answer across meetings goes: an empty panel for now.
class AskCard : public QWidget {
public:
    AskCard(AppState& state, const WindowActions& actions, QWidget* parent = nullptr);
};

} // namespace tamsel::app
