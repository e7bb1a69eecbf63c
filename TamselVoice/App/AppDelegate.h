#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Meetings/Calendar/CalendarFeed.h"
#include "Core/Store/StoreOpenError.h"
#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Input/KeyTap.h"
#include "Platform/Input/ShortcutRoad.h"
#include "Platform/Log/Logger.h"
#include "Platform/Net/URL.h"
#include "TamselVoice/App/QuitHandling.h"
#include "TamselVoice/State/Awaiting.h"
#include "TamselVoice/State/MainWindow/WindowActions.h"
#include "TamselVoice/State/PageTab.h"

namespace platform {
class DictationCommandEndpoint;
class LogindSessionWatcher;
} // namespace platform

namespace tamsel {
class DictationController;
class MeetingDetector;
class MeetingRecorder;
class Store;
class TamselAPI;
} // namespace tamsel

namespace tamsel::app {

class FirstLists;

class AppState;
class LaunchSequence;
class MainWindow;
class MeetingCoordinator;
class Notepad;
class OnboardingWindow;
class Pill;
class SettingsWindow;
class StatusItem;

// The root of the app: it builds the windows and services at launch, starts the tasks that wire them to
// the UI state, answers reopen and quit requests, and carries the operations behind the window, tray and
// menu actions. It lives as long as the process. Main thread only.
class AppDelegate {
    // Declared first, so that it outlives the windows whose callbacks reach back through it. Made by the
    // launch in the launch sequence's own file, whose shared pointer carries how to end it, so that the
    // delegate, below the launch, never needs to know its type.
    std::shared_ptr<LaunchSequence> launch_;

public:
    // The cloud service's secure origin, and the page about using the app with AI apps.
    static constexpr std::string_view apiBaseText = "https://api.tamselvoice.com";
    static constexpr std::string_view agentsPageText = "https://tamselvoice.com/agents";
    static const platform::URL& apiBase();

    struct Launch {
        // Started by the session's autostart.
        bool loginItem = false;
        // The global shortcut's tap, from the desktop services the entry point installed.
        std::shared_ptr<platform::KeyTap> keyTap;
        // The store and the first lists, when the entry point started their read; else the launch opens
        // the store and reads them itself.
        std::shared_ptr<FirstLists> firstLists;
        // How dictation starts on this desktop, and what its portal bound; from the same services.
        std::function<platform::ShortcutRoad()> shortcutRoad;
        std::function<std::map<std::string, std::string>()> desktopTriggers;
        std::function<bool(std::stop_token)> awaitShortcutPortal;
    };

    // Menu items whose enabling the delegate decides.
    enum class MenuItem { about, newMeeting, agentsPage };

    explicit AppDelegate(AppState& state, platform::MainQueue& queue = platform::MainQueue::shared(),
                         platform::Executor& executor = defaultExecutor(),
                         platform::UserDefaults& defaults = platform::UserDefaults::standard());
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    const platform::Logger logger{"com.tamselvoice", "app"};
    AppState& state;
    std::unique_ptr<StatusItem> statusItem;
    std::unique_ptr<Pill> pill;
    std::unique_ptr<Notepad> notepad;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<OnboardingWindow> onboarding;
    std::unique_ptr<SettingsWindow> settings;
    std::shared_ptr<Store> store;
    std::unique_ptr<MeetingCoordinator> coordinator;
    QuitHandling quit;

    // Why the store could not be opened, and the file it is about.
    struct StoreFailure {
        std::string reason;
        std::filesystem::path file;
        // Which refusal of the store it was; none for a failure of another kind (the disk's, say).
        std::optional<StoreOpenError::Case> refusal;
    };

    // The launch sequence. False when the store cannot be opened (logged, and kept in `storeFailure`);
    // the caller then tells the user and exits with status 1, and nothing else has been made. Defined
    // beside the launch sequence, which it makes and keeps.
    bool applicationDidFinishLaunching(Launch launch);
    std::optional<StoreFailure> storeFailure;
    // The user opened the app again (a second launch): the main window, unless the first run shows.
    bool applicationShouldHandleReopen();
    // A termination request; `reply` gets the answer once.
    void applicationShouldTerminate(std::function<void(bool terminate)> reply);

    // The operations behind the window actions.
    void deleteDictation(const platform::UUID& id, Completion completion = {});
    void deleteMeeting(const platform::UUID& id, Completion completion = {});
    void renameMeeting(const platform::UUID& id, const std::string& title, Completion completion = {});
    void newMeeting(Completion completion = {});
    // Tries the model that labels speakers again and labels the meetings that have no speaker labels yet.
    void retrySpeakerLabels();
    WindowActions windowActions(std::shared_ptr<CalendarFeed> calendar);

    // The menu actions.
    void showAbout();
    void newMeetingFromMenu();
    void openAgentsPage();
    bool validateMenuItem(MenuItem item) const;

    // Runs `body` on the main queue after the current work, unless the delegate is gone by then.
    void startTask(std::function<void()> body);
    platform::MainQueue& queue() const { return queue_; }

private:
    static platform::Executor& defaultExecutor();

    template <typename Step, typename Continuation> void await(Step step, Continuation continuation) {
        awaitStep(executor_, queue_, lifetime_, std::move(step), std::move(continuation));
    }

    // The launch makes the services and windows into the delegate's members.
    friend class LaunchSequence;

    void openMeeting(const platform::UUID& meetingID, PageTab tab);

    platform::MainQueue& queue_;
    platform::Executor& executor_;
    platform::UserDefaults& defaults_;
    std::shared_ptr<platform::KeyTap> keyTap_;
    std::function<platform::ShortcutRoad()> shortcutRoad_;
    std::function<std::map<std::string, std::string>()> desktopTriggers_;
    std::function<bool(std::stop_token)> awaitShortcutPortal_;
    std::shared_ptr<TamselAPI> cloud_;
    std::shared_ptr<DictationController> dictation_;
    // `tamsel dictation`'s end in the app.
    std::unique_ptr<platform::DictationCommandEndpoint> commandEndpoint_;
    std::shared_ptr<CalendarFeed> calendar_;
    std::shared_ptr<MeetingRecorder> recorder_;
    std::shared_ptr<MeetingDetector> detector_;
    std::vector<std::shared_ptr<platform::Task>> tasks_;
    // Wakes from sleep re-check the shortcut's tap and retry the speech engine's preparation.
    std::unique_ptr<platform::LogindSessionWatcher> sessionWatcher_;
    // A new meeting asked for in the launch, before the services that record it are made; it starts with
    // them.
    std::optional<Completion> newMeetingAfterServices_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
