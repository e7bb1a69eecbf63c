#include "TamselVoice/Views/Settings/SettingsWindow.h"

#include <array>
#include <utility>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Platform/Foundation/RawValues.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/Views/MainWindow/MainWindow.h"

namespace tamsel::app {

namespace {

constexpr std::array<std::pair<SettingsWindow::Appearance::Case, std::string_view>, 3>
    settingsAppearanceNames{{
        {SettingsWindow::Appearance::system, "system"},
        {SettingsWindow::Appearance::light, "light"},
        {SettingsWindow::Appearance::dark, "dark"},
    }};
constexpr std::array<std::pair<SettingsWindow::RecordingIndicator::Case, std::string_view>, 2>
    settingsIndicatorNames{{
        {SettingsWindow::RecordingIndicator::pill, "pill"},
        {SettingsWindow::RecordingIndicator::notch, "notch"},
    }};

} // namespace

std::optional<SettingsWindow::Appearance>
SettingsWindow::Appearance::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<Appearance>(settingsAppearanceNames, rawValue);
}

SettingsWindow::Appearance SettingsWindow::Appearance::load(const platform::UserDefaults& defaults) {
    const std::optional<std::string> stored = defaults.string(appearanceKey);
    return stored ? fromRawValue(*stored).value_or(system) : system;
}

std::string_view SettingsWindow::Appearance::rawValue() const {
    return platform::raw_values::nameOf(settingsAppearanceNames, value_);
}

std::optional<SettingsWindow::RecordingIndicator>
SettingsWindow::RecordingIndicator::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<RecordingIndicator>(settingsIndicatorNames, rawValue);
}

SettingsWindow::RecordingIndicator
SettingsWindow::RecordingIndicator::load(const platform::UserDefaults& defaults) {
    const std::optional<std::string> stored = defaults.string(recordingIndicatorKey);
    return stored ? fromRawValue(*stored).value_or(pill) : pill;
}

std::string_view SettingsWindow::RecordingIndicator::rawValue() const {
    return platform::raw_values::nameOf(settingsIndicatorNames, value_);
}

SettingsWindow::SettingsWindow(AppState& state, std::shared_ptr<CalendarFeed> calendar,
                               std::shared_ptr<const TamselAPI> cloud, platform::UserDefaults& defaults)
    : recordingIndicator(registrar, RecordingIndicator::load(defaults)),
      appearance(registrar, Appearance::load(defaults)), state_(state), calendar_(std::move(calendar)),
      cloud_(std::move(cloud)) {}

SettingsWindow::~SettingsWindow() {
    // The view belongs to the card while it shows; otherwise only to this model.
    if (view_ && view_->parent() == nullptr) {
        delete view_.data();
    }
}

void SettingsWindow::show(Tab tab) {
    if (mainWindow == nullptr) {
        return;
    }
    if (mainWindow->hasSheet()) {
        mainWindow->pendingSettings = tab;
        return;
    }
    mainWindow->show();
    page_ = tab;
    refresh();
    if (isPresented.get()) {
        mainWindow->focusSettings();
        return;
    }
    if (mainWindow->presentSettings(view())) {
        isPresented.set(true);
        mainWindow->focusSettings();
    }
}

void SettingsWindow::dismiss(bool restoreFocus) {
    if (!isPresented.get()) {
        return;
    }
    state_.endRecording();
    isPresented.set(false);
    if (mainWindow != nullptr) {
        mainWindow->dismissSettings(restoreFocus);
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
    QObject::connect(close, &QPushButton::clicked, view, [this] { dismiss(true); });
    layout->addWidget(title);
    layout->addWidget(name);
    layout->addWidget(cleanup);
    layout->addStretch(1);
    layout->addWidget(close, 0, Qt::AlignRight);
    view_ = view;
    return view;
}

void SettingsWindow::openFromMenu() {
    show(Tab::general);
}

} // namespace tamsel::app
