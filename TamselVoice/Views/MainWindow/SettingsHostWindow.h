#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "TamselVoice/State/MainWindow/SettingsKeys.h"
#include "TamselVoice/Views/MainWindow/SettingsOverlayView.h"

class QKeyEvent;

namespace tamsel::app {

class SettingsWindow;

// Makes the settings card behave like a modal window although it is only a widget: while an overlay is
// attached to the main window, keyboard focus is admitted only inside it, Tab and Shift+Tab move through
// its controls only, Escape closes the settings (its repeats and release never reach the content), and
// the content's search, new-meeting and back/forward commands cannot fire from behind it. It filters the
// events of every widget of the window and does nothing while no overlay is attached.
class SettingsHostWindow : public QObject {
public:
    explicit SettingsHostWindow(QWidget* window, QObject* parent = nullptr);
    ~SettingsHostWindow() override;

    QWidget* window() const { return window_; }
    void setSettings(SettingsWindow* settings) { settings_ = settings; }
    SettingsWindow* settings() const { return settings_; }
    void setSettingsOverlay(SettingsOverlayView* overlay);
    SettingsOverlayView* settingsOverlay() const;
    // Whether a window-modal dialog of the window shows; keys then belong to it.
    void setSheetAttached(std::function<bool()> sheetAttached) { sheetAttached_ = std::move(sheetAttached); }
    bool escapeHeld() const { return escapeHeld_; }
    QWidget* fieldClient() const { return fieldClient_.data(); }

    // The window's own admission rule for keyboard focus: anything while no overlay is attached; with one,
    // only widgets inside it (nothing, or the window itself, means the overlay). True when `widget` holds
    // the focus afterwards.
    bool makeFirstResponder(QWidget* widget);
    // The widget lies inside the attached overlay.
    bool isSettingsResponder(const QWidget* widget) const;
    // Moves focus to the next (or previous) control of the card; the overlay itself closes the loop.
    // Nothing without a card or under a sheet.
    void traverseSettings(bool forward);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool filterKey(QWidget* receiver, QKeyEvent* event);
    void focusChanged(QWidget* old, QWidget* now);
    bool sheetAttached() const { return sheetAttached_ && sheetAttached_(); }

    QWidget* window_;
    // The settings model lives as long as the app.
    SettingsWindow* settings_ = nullptr;
    QPointer<SettingsOverlayView> overlay_;
    QPointer<QWidget> fieldClient_;
    std::function<bool()> sheetAttached_;
    bool escapeHeld_ = false;
    bool refocusing_ = false;
};

// The key as the settings rules name it.
SettingsKeys::Event settingsKeyEvent(const QKeyEvent& event);

} // namespace tamsel::app
