#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "Platform/Foundation/Date.h"

class QLabel;
class QPushButton;

namespace tamsel::app {

class AppState;
class DaylightHeading;
class DaylightScroll;

// The about page: the app's name and version, "Check for Updates" (only with an updater) and "Report a
// Problem", which work stays on this computer and which goes through the cloud service, the credits, and
// "Licenses" when the licence texts are installed. It follows the minute tick and the recognizer's readiness.
class AboutPage : public QWidget {
public:
    AboutPage(AppState& state, std::function<void()> checkForUpdates,
              std::function<std::optional<platform::Date>()> lastUpdateCheck, QWidget* parent = nullptr);

    QPushButton* checkForUpdatesButton() const { return checkForUpdates_; }
    QPushButton* reportButton() const { return report_; }
    QPushButton* licensesButton() const { return licenses_; }
    QLabel* lastCheckedLabel() const { return lastChecked_; }
    QLabel* speechRecognitionNoteLabel() const { return speechNote_; }
    DaylightHeading* heading() const { return heading_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildContent();
    void refresh();

    AppState& state_;
    std::function<void()> checkForUpdatesAction_;
    std::function<std::optional<platform::Date>()> lastUpdateCheck_;
    DaylightScroll* scroll_ = nullptr;
    DaylightHeading* heading_ = nullptr;
    QPushButton* checkForUpdates_ = nullptr;
    QPushButton* report_ = nullptr;
    QPushButton* licenses_ = nullptr;
    QLabel* lastChecked_ = nullptr;
    // AboutFacts::speechRecognitionNote, under the group that holds the speech recognition row.
    QLabel* speechNote_ = nullptr;
};

} // namespace tamsel::app
