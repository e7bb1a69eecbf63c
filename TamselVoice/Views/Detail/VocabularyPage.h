#pragma once

#include <memory>

#include <QWidget>

#include "TamselVoice/State/MainWindow/WindowActions.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tamsel::app {

class AppState;
class DaylightHeading;
class DaylightScroll;
class KeyCatcher;
class VocabularyEditor;

// The custom vocabulary: the heading, the two fields and "Add", the refusal line, the keyword model's
// line, the entries (or the teaching block without any) and their count. Entries come from the state's copy
// of the store and change only when the store's change comes back. Main thread.
class VocabularyPage : public QWidget {
public:
    VocabularyPage(AppState& state, decltype(WindowActions::addVocabulary) add,
                   decltype(WindowActions::removeVocabulary) remove, QWidget* parent = nullptr);
    ~VocabularyPage() override;

    VocabularyEditor& editor() const { return *editor_; }
    QLineEdit* termField() const { return term_; }
    QLineEdit* spokenField() const { return spoken_; }
    QPushButton* addButton() const { return add_; }
    QLabel* refusalLabel() const { return refusal_; }
    QPushButton* retryButton() const { return retry_; }
    QLabel* keywordModelLabel() const { return keywordModel_; }
    QLabel* countLabel() const { return count_; }
    // The list's key handling; null while the list is empty.
    KeyCatcher* keyCatcher() const;
    // The rows, in list order.
    QList<QWidget*> rows() const;

private:
    void render();
    void renderSoon();
    void renderFields();
    void commit();

    AppState& state_;
    std::unique_ptr<VocabularyEditor> editor_;
    DaylightScroll* scroll_;
    DaylightHeading* heading_;
    QWidget* addRow_;
    QLineEdit* term_;
    QLineEdit* spoken_;
    QPushButton* add_;
    QLabel* refusal_;
    // "Try again" for the words whose add failed while the fields held another.
    QPushButton* retry_;
    QLabel* keywordModel_;
    QVBoxLayout* listSlot_;
    QWidget* list_ = nullptr;
    KeyCatcher* keys_ = nullptr;
    QLabel* count_;
};

} // namespace tamsel::app
