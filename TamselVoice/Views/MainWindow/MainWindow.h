#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QSizeF>

#include "TamselVoice/State/MainWindow/WindowActions.h"
#include "TamselVoice/Views/MainWindow/DaylightWindow.h"
#include "TamselVoice/Views/MainWindow/FocusBookmark.h"
#include "TamselVoice/Views/MainWindow/MainWindowServices.h"
#include "TamselVoice/Views/MainWindow/SettingsOverlayView.h"
#include "TamselVoice/Views/Settings/SettingsWindow.h"

class QMenuBar;
class QWidget;

namespace tamsel::app {

class AppState;
class AttemptLoop;
class MainWindowContent;
class SettingsHostWindow;

// The app's one main window, made once at launch and kept until quit: "Tamsel Voice", 1440 × 900 at
// first (at least 1100 × 700), its frame saved under "daylight-window" and restored. It keeps the state's
// windowVisible and windowKey true to the window, turns searchFocused and sidebarVisible into keyboard
// focus, puts focus into a new meeting's notes, and hosts the settings as a card over its content.
class MainWindow : public QObject, public SettingsWindow::Presenter {
public:
    static constexpr const char* frameKey = "daylight-window";

    MainWindow(AppState& state, SettingsWindow& settings, WindowActions actions,
               MainWindowServices services = {});
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    DaylightWindow* window() const { return window_.get(); }
    SettingsHostWindow& host() const { return *host_; }
    MainWindowContent* background() const { return background_; }
    SettingsOverlayView* overlay() const { return overlay_.data(); }
    const std::optional<FocusBookmark>& focusBookmark() const { return focusBookmark_; }
    QSizeF settingsSize() const { return settingsSize_; }

    // Brings the window forward.
    void show() override;
    // Tries for about two seconds to put focus into the notes editor of the page being opened.
    void focusNotesSoon();
    // One try; true when the window took it.
    bool focusNotes();
    bool notesFocused() const;
    bool notesFocusPending() const;

    // The settings card over the content, as the settings model asks for it.
    bool presentSettings(QWidget* view) override;
    void dismissSettings(bool restoreFocus) override;
    void focusSettings() override;

    bool hasSheet() const override;
    void holdSettings(SettingsWindow::Tab tab) override;
    void sheetEnded();
    // Settings asked for while a sheet showed; they open once it ends, unless the window closes first.
    std::optional<SettingsWindow::Tab> pendingSettings;

    bool isVisible() const;
    // The app's menu bar; the window owns it from then on.
    void setMenuBar(QMenuBar* menuBar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restoreFrame();
    void saveFrame();
    void windowWillClose();
    void focusWindowChanged();
    void visibilityChanged();
    void setWindowVisible(bool visible);
    void watchSearchFocus();
    void searchFocusChanged();

    AppState& state_;
    SettingsWindow& settings_;
    MainWindowServices services_;
    std::unique_ptr<DaylightWindow> window_;
    std::unique_ptr<SettingsHostWindow> host_;
    MainWindowContent* background_ = nullptr;
    QPointer<SettingsOverlayView> overlay_;
    std::optional<FocusBookmark> focusBookmark_;
    std::unique_ptr<AttemptLoop> notesFocusTask_;
    QSizeF settingsSize_{860, 640};
};

// Depth-first over `root` and its descendants in child order; the first match wins.
QWidget* catcherIn(QWidget* root);
QWidget* editorIn(QWidget* root);
QWidget* searchFieldIn(QWidget* root);

} // namespace tamsel::app
