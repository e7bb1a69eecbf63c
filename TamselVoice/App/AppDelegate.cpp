#include "TamselVoice/App/AppDelegate.h"

#include <QDesktopServices>
#include <QUrl>

#include <cstdlib>
#include <utility>

#include "Core/Cloud/Client/TamselAPI.h"
#include "Core/Dictation/Controller/DictationController.h"
#include "Core/Meetings/Calendar/CalendarFeed.h"
#include "Core/Meetings/Detection/MeetingDetector.h"
#include "Core/Meetings/MeetingRecorder.h"
#include "Core/Store/Store.h"
#include "Platform/Concurrency/WorkerPool.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Meetings/MeetingCoordinator.h"
#include "TamselVoice/State/Onboarding/OnboardingWindow.h"
#include "TamselVoice/Views/Indicator/Pill.h"
#include "TamselVoice/Views/MainWindow/MainWindow.h"
#include "TamselVoice/Views/Notepad/Notepad.h"
#include "TamselVoice/Views/Settings/SettingsWindow.h"
#include "TamselVoice/Views/StatusItem/StatusItem.h"

namespace tamsel::app {

const platform::URL& AppDelegate::apiBase() {
    static const platform::URL base = [] {
        std::optional<platform::URL> url = platform::URL::fromString(apiBaseText);
        if (!url) {
            // A constant of the program: a broken one is a programming error.
            std::abort();
        }
        return *url;
    }();
    return base;
}

platform::Executor& AppDelegate::defaultExecutor() {
    return platform::WorkerPool::shared();
}

AppDelegate::AppDelegate(AppState& state, platform::MainQueue& queue, platform::Executor& executor,
                         platform::UserDefaults& defaults)
    : state(state), quit([this] {
          QuitHandling::Steps steps;
          steps.flushNotes = [this](std::function<void(bool)> completion) {
              this->state.flushNotes(std::nullopt, std::move(completion));
          };
          if (coordinator) {
              steps.stopMeeting = [this](std::function<void(std::exception_ptr)> completion) {
                  coordinator->stopMeeting(std::move(completion));
              };
          }
          steps.showMainWindow = [this] {
              if (mainWindow) {
                  mainWindow->show();
              }
          };
          return steps;
      }),
      queue_(queue), executor_(executor), defaults_(defaults) {}

AppDelegate::~AppDelegate() {
    // The feeds and loops post to the state; they end before anything they touch.
    lifetime_.reset();
    for (const std::shared_ptr<platform::Task>& task : tasks_) {
        task->cancel();
    }
    tasks_.clear();
}

void AppDelegate::startTask(std::function<void()> body) {
    queue_.async([alive = std::weak_ptr<int>(lifetime_), body = std::move(body)] {
        if (!alive.expired()) {
            body();
        }
    });
}

bool AppDelegate::applicationShouldHandleReopen() {
    if (onboarding && onboarding->isVisible()) {
        return true;
    }
    if (mainWindow) {
        mainWindow->show();
    }
    return true;
}

void AppDelegate::applicationShouldTerminate(std::function<void(bool terminate)> reply) {
    quit.requestTermination(std::move(reply));
}

// ---- Menu actions ----

bool AppDelegate::validateMenuItem(MenuItem item) const {
    if (item == MenuItem::about || item == MenuItem::newMeeting) {
        return !settings || !settings->isPresented.get();
    }
    return true;
}

void AppDelegate::showAbout() {
    if (settings && settings->isPresented.get()) {
        return;
    }
    state.applySection(SidebarSection::about);
    if (mainWindow) {
        mainWindow->show();
    }
}

void AppDelegate::newMeetingFromMenu() {
    startTask([this] { newMeeting(); });
}

void AppDelegate::openAgentsPage() {
    const QUrl url(QString::fromUtf8(agentsPageText.data(), static_cast<qsizetype>(agentsPageText.size())),
                   QUrl::StrictMode);
    if (url.isValid()) {
        QDesktopServices::openUrl(url);
    }
}

} // namespace tamsel::app
