#pragma once

#include <QWidget>

#include "TamselVoice/State/MainWindow/WindowActions.h"

namespace tamsel::app {

class AppState;

// The vocabulary page, with the two actions that edit the vocabulary; empty for now.
class VocabularyPage : public QWidget {
public:
    VocabularyPage(AppState& state, decltype(WindowActions::addVocabulary) add,
                   decltype(WindowActions::removeVocabulary) remove, QWidget* parent = nullptr);
};

} // namespace tamsel::app
