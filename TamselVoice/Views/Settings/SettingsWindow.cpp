#include "TamselVoice/Views/Settings/SettingsWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "TamselVoice/State/AppState.h"
#include "TamselVoice/Views/MainWindow/MainWindow.h"
#include "TamselVoice/Views/MainWindow/SettingsOverlayView.h"

namespace tamsel::app {

SettingsWindow::SettingsWindow(AppState& state, QObject* parent) : QObject(parent), state_(state) {}

SettingsWindow::~SettingsWindow() {
    // The view belongs to the card while it shows; otherwise to nobody but this model.
    if (view_ && view_->parent() == nullptr) {
        delete view_.data();
    }
}

void SettingsWindow::setMainWindow(MainWindow* mainWindow) {
    mainWindow_ = mainWindow;
}

MainWindow* SettingsWindow::mainWindow() const {
    return mainWindow_.data();
}

void SettingsWindow::show(Tab tab) {
    MainWindow* main = mainWindow_.data();
    if (main == nullptr) {
        return;
    }
    if (main->hasSheet()) {
        main->pendingSettings = tab;
        return;
    }
    main->show();
    page_ = tab;
    refresh();
    if (isPresented.get()) {
        main->focusSettings();
        return;
    }
    if (main->presentSettings(view())) {
        isPresented.set(true);
        main->focusSettings();
    }
}

void SettingsWindow::dismiss(bool restoreFocus) {
    if (!isPresented.get()) {
        return;
    }
    state_.endRecording();
    isPresented.set(false);
    if (MainWindow* main = mainWindow_.data()) {
        main->dismissSettings(restoreFocus);
    }
}

void SettingsWindow::refresh() {}

QWidget* SettingsWindow::view() {
    if (view_) {
        return view_.data();
    }
    auto* view = new QWidget();
    view->setObjectName("settings-view");
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(12);
    auto* title = new QLabel("Settings", view);
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet("color: white;");
    auto* name = new QLineEdit(view);
    name->setObjectName("settings-name");
    auto* cleanup = new QCheckBox("Dictation cleanup", view);
    cleanup->setObjectName("settings-cleanup");
    cleanup->setStyleSheet("color: white;");
    auto* close = new QPushButton("Close", view);
    close->setObjectName("settings-close");
    connect(close, &QPushButton::clicked, this, [this] { dismiss(true); });
    layout->addWidget(title);
    layout->addWidget(name);
    layout->addWidget(cleanup);
    layout->addStretch(1);
    layout->addWidget(close, 0, Qt::AlignRight);
    view_ = view;
    return view;
}

} // namespace tamsel::app
