#pragma once

#include <memory>
#include <optional>

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "TamselVoice/State/MainWindow/DeleteConfirmation.h"
#include "TamselVoice/State/MainWindow/WindowActions.h"
#include "TamselVoice/Views/MainWindow/MainWindowServices.h"

class QAction;
class QToolButton;
class QVariantAnimation;

namespace tamsel::app {

class AppState;
class MinuteClock;
class PageColumn;
class SettingsWindow;
class Sidebar;

// The main window's whole content: the sidebar (220 wide, or slid away over 0.25 s) beside the page
// column, the button that hides and shows the sidebar (Ctrl+Meta+S), the minute clock of the visible
// window, and the one confirmation every delete in the window passes through.
class MainWindowContent : public QWidget {
public:
    MainWindowContent(SettingsWindow& settings, AppState& state, WindowActions actions,
                      const MainWindowServices& services, QWidget* parent = nullptr);
    ~MainWindowContent() override;

    static constexpr double sidebarWidth = 220;
    static constexpr int sidebarSlideMilliseconds = 250;

    Sidebar* sidebar() const { return sidebar_; }
    PageColumn* pageColumn() const { return column_; }
    QAction* sidebarToggle() const { return toggle_; }
    QToolButton* sidebarButton() const { return toggleButton_; }
    const std::optional<WindowSelection>& pendingDelete() const { return pendingDelete_; }
    // The delete alert while it shows.
    QMessageBox* deleteAlert() const { return alert_.data(); }

    // Asks for confirmation before deleting `item`; nothing while settings show, for the meeting being
    // recorded or for a calendar event.
    void confirmDelete(const WindowSelection& item);
    // Runs after a delete alert ended, once it is gone.
    void setSheetEnded(std::function<void()> sheetEnded) { sheetEnded_ = std::move(sheetEnded); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setSidebar(bool visible);
    void layOut();
    void followState();

    SettingsWindow& settings_;
    AppState& state_;
    WindowActions actions_;
    platform::MainQueue& queue_;
    QWidget* sidebarFrame_;
    Sidebar* sidebar_;
    PageColumn* column_;
    QAction* toggle_;
    QToolButton* toggleButton_;
    QVariantAnimation* slide_;
    double shownSidebarWidth_ = sidebarWidth;
    std::optional<WindowSelection> pendingDelete_;
    QPointer<QMessageBox> alert_;
    std::function<void()> sheetEnded_;
    std::unique_ptr<MinuteClock> minuteClock_;
};

} // namespace tamsel::app
