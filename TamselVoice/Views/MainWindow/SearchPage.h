#pragma once

#include <QWidget>

#include "TamselVoice/State/MainWindow/DeleteConfirmation.h"
#include "TamselVoice/State/MainWindow/WindowActions.h"

namespace tamsel::app {

class AppState;

// The page of the search results; empty for now.
class SearchPage : public QWidget {
public:
    SearchPage(AppState& state, const WindowActions& actions, ConfirmDelete confirmDelete,
               QWidget* parent = nullptr);
};

} // namespace tamsel::app
