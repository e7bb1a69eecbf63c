#pragma once

#include <QWidget>

#include "TamselVoice/State/MainWindow/DeleteConfirmation.h"
#include "TamselVoice/State/MainWindow/WindowActions.h"

namespace tamsel::app {

class AppState;

// The page of the dictations journal; empty for now.
class DictationsPage : public QWidget {
public:
    DictationsPage(AppState& state, ConfirmDelete confirmDelete, QWidget* parent = nullptr);
};

} // namespace tamsel::app
