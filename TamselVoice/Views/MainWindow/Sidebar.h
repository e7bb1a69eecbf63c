#pragma once

#include <functional>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "TamselVoice/State/MainWindow/DeleteConfirmation.h"
#include "TamselVoice/State/MainWindow/WindowActions.h"

class QAbstractButton;
class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPixmap;
class QVBoxLayout;

namespace tamsel::app {

class AppState;
class MeetingHistory;
class SymbolButton;

// The main window's sidebar: the logo and name, the search field (objectName "sidebar-search": typing
// closes the open page and searches, Return opens the highlighted hit or asks the text, Escape empties
// it and leaves the field), the four section rows, the meeting history or empty space, and "New meeting"
// (Ctrl+N), "Settings" (Ctrl+,) and "About". Ctrl+F puts the focus into the field, showing a hidden
// sidebar first with `show`.
class Sidebar : public QWidget {
public:
    Sidebar(AppState& state, const WindowActions& actions, ConfirmDelete confirmDelete,
            std::function<void()> show, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return search_; }
    QAbstractButton* clearButton() const;
    MeetingHistory* history() const { return history_; }
    QLabel* logo() const { return logo_; }
    const std::vector<SymbolButton*>& sectionButtons() const { return sections_; }
    SymbolButton* aboutButton() const { return about_; }

    // The logo, a PNG, at `path`; none when the file is missing or cannot be read.
    static QPixmap logoPixmap(const QString& path);
    // Shows the logo from `path` (":/bird.png" at first), or only the name without it.
    void setLogo(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void followVisibility();
    // The search field and its clear button, after the magnifying glass in the search row.
    void addSearchField(QWidget* searchRow, QHBoxLayout* searchLine);
    // A window-wide shortcut, unless an action of the window (the menu bar's) already answers the keys.
    void claimShortcuts();
    AppState& state_;
    WindowActions actions_;
    ConfirmDelete confirmDelete_;
    std::function<void()> show_;
    QLabel* logo_;
    QLabel* name_ = nullptr;
    QLineEdit* search_ = nullptr;
    SymbolButton* clear_ = nullptr;
    std::vector<SymbolButton*> sections_;
    SymbolButton* about_;
    QVBoxLayout* layout_;
    QWidget* spacer_;
    MeetingHistory* history_ = nullptr;
    QAction* newMeeting_;
    QAction* settings_;
    QPointer<QWidget> watchedWindow_;
    bool wasVisible_ = true;
};

} // namespace tamsel::app
