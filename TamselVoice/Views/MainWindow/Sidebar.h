#pragma once

#include <functional>

#include <QWidget>

#include "TamselVoice/State/MainWindow/DeleteConfirmation.h"
#include "TamselVoice/State/MainWindow/WindowActions.h"

class QLineEdit;

namespace tamsel::app {

class AppState;

// The main window's sidebar, for now only its search field (objectName "sidebar-search": typing clears
// the selection and applies the query, Escape empties it, Ctrl+F asks for focus in it), the four section
// rows, "New meeting", "Settings" and "About". `show` reveals a hidden sidebar.
class Sidebar : public QWidget {
public:
    Sidebar(AppState& state, const WindowActions& actions, ConfirmDelete confirmDelete,
            std::function<void()> show, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return search_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyQuery(const QString& text);

    AppState& state_;
    WindowActions actions_;
    std::function<void()> show_;
    QLineEdit* search_;
};

} // namespace tamsel::app
