#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "TamselVoice/State/Observation.h"
#include "TamselVoice/State/Tracked.h"

namespace tamsel::app {

class AppState;
class MainWindow;

// The settings model as far as the main window's card needs it: whether the card shows, which tab,
// and presenting and dismissing it through the main window. Its view is a plain stand-in of a few
// focusable controls and a close button.
class SettingsWindow : public QObject {
public:
    enum class Tab { general, account };

    explicit SettingsWindow(AppState& state, QObject* parent = nullptr);
    ~SettingsWindow() override;

    AppState& state() const { return state_; }
    void setMainWindow(MainWindow* mainWindow);
    MainWindow* mainWindow() const;

    ObservationRegistrar registrar;
    // The card shows over the main window.
    Tracked<bool> isPresented{registrar, false};
    Tab page() const { return page_; }

    // Shows the card on `tab`; while the main window has a sheet, it opens once the sheet ends.
    void show(Tab tab);
    // Takes the card away; with `restoreFocus` the earlier focus comes back.
    void dismiss(bool restoreFocus);
    // Reads the statuses the card shows again.
    void refresh();
    // The card's view, built on first use.
    QWidget* view();

private:
    AppState& state_;
    QPointer<MainWindow> mainWindow_;
    QPointer<QWidget> view_;
    Tab page_ = Tab::general;
};

} // namespace tamsel::app
