/*
 * Sets the page up as a plain child widget that can be found by its object name.
 */
#include "TamselVoice/Views/MainWindow/VocabularyPage.h"

namespace tamsel::app {

VocabularyPage::VocabularyPage(AppState&, decltype(WindowActions::addVocabulary),
                               decltype(WindowActions::removeVocabulary), QWidget* parent)
    : QWidget(parent) {
    setObjectName("vocabulary-page");
}

} // namespace tamsel::app
