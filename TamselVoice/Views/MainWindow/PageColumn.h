#pragma once

#include <string>

#include <QPointer>
#include <QWidget>

#include "TamselVoice/State/MainWindow/DeleteConfirmation.h"
#include "TamselVoice/State/MainWindow/PageRoute.h"
#include "TamselVoice/State/MainWindow/WindowActions.h"

namespace tamsel::app {

class AppState;

// The main window's right-hand column: shows the page the routing picks from the UI state, from its first
// show on, built anew when the page's identity changes and updated in place while it stays. A meeting or
// event page leaves on Escape.
class PageColumn : public QWidget {
public:
    PageColumn(AppState& state, const WindowActions& actions, ConfirmDelete confirmDelete,
               QWidget* parent = nullptr);

    QWidget* page() const { return page_.data(); }
    const PageRoute::Page& route() const { return route_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void show(PageRoute::Page route);
    QWidget* build(const PageRoute::Page& route);

    AppState& state_;
    WindowActions actions_;
    ConfirmDelete confirmDelete_;
    PageRoute::Page route_;
    std::string identity_;
    QPointer<QWidget> page_;
    bool following_ = false;
};

} // namespace tamsel::app
