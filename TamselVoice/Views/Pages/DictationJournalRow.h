#pragma once

#include <functional>

#include <QWidget>

#include "Core/Model/Dictation.h"

class QAbstractButton;
class QLabel;

namespace tamsel::app {

class AppState;

// One dictation of the journal. Hovering or highlighting it shows its Copy button in place of its
// length and, for a distinct original, the original toggle; any click in it highlights it.
class DictationJournalRow : public QWidget {
public:
    DictationJournalRow(const Dictation& dictation, AppState& state, bool selected,
                        std::function<void()> remove, QWidget* parent = nullptr);

    bool hovered() const { return hovered_; }
    QAbstractButton* originalToggle() const { return toggle_; }
    QAbstractButton* copyButton() const { return copy_; }
    QLabel* lengthLabel() const { return length_; }
    QLabel* label() const { return label_; }
    // Copy, the original's two entries when it has one, and Delete, in the menu's order.
    QStringList menuTitles() const;
    // The words selected in its text or its original; empty when none are.
    QString selectedText() const;
    void setHovered(bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void refreshControls();
    void highlight();
    bool originalShown() const;

    Dictation dictation_;
    AppState& state_;
    bool selected_;
    std::function<void()> remove_;
    bool hovered_ = false;
    QLabel* label_ = nullptr;
    QAbstractButton* toggle_ = nullptr;
    QAbstractButton* copy_ = nullptr;
    QLabel* length_ = nullptr;
    QWidget* rule_ = nullptr;
};

// Clears the clipboard and writes `text` as one plain string.
void copyPlainText(const std::string& text);

} // namespace tamsel::app
