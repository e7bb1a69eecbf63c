#include "TamselVoice/App/TamselVoiceApp.h"

#include <QApplication>
#include <QSessionManager>
#include <QStyleFactory>

#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Core/Dictation/Shortcuts/ShortcutBindings.h"
#include "Core/Speech/SpeechEngine.h"
#include "Core/Store/ControlSocket.h"
#include "Platform/Audio/LidState.h"
#include "Platform/Calendar/CalendarStore.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Desktop/DesktopInputServices.h"
#include "Platform/Desktop/DesktopPermissionPanes.h"
#include "Platform/Desktop/EvolutionCalendarModule.h"
#include "Platform/Desktop/FreedesktopFileViewer.h"
#include "Platform/Desktop/GLib/GioPathMonitor.h"
#include "Platform/Desktop/LogindSleepInhibitor.h"
#include "Platform/Desktop/QtLinkOpener.h"
#include "Platform/Desktop/SingleInstance.h"
#include "Platform/Desktop/TerminationSignals.h"
#include "Platform/Desktop/UPowerLidState.h"
#include "Platform/Desktop/X11/X11ConnectionLoss.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Environment.h"
#include "Platform/Foundation/FileViewer.h"
#include "Platform/Foundation/InstanceSocket.h"
#include "Platform/Foundation/PermissionPanes.h"
#include "Platform/Foundation/SleepInhibitor.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Net/PathMonitor.h"
#include "Platform/Text/HunspellSpellChecker.h"
#include "TamselVoice/App/AppAppearance.h"
#include "TamselVoice/App/AppDelegate.h"
#include "TamselVoice/App/EarlyAppearance.h"
#include "TamselVoice/App/FirstLists.h"
#include "TamselVoice/App/FirstUsePathMonitor.h"
#include "TamselVoice/App/LaunchOptions.h"
#include "TamselVoice/App/LaunchWarmUp.h"
#include "TamselVoice/App/SilentCopyWindow.h"
#include "TamselVoice/App/StoreFailureWindow.h"
#include "TamselVoice/App/UnplannedExit.h"
#include "TamselVoice/Shell/LoginItem.h"
#include "TamselVoice/Shell/Termination.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/Views/Settings/SettingsWindow.h"

namespace tamsel::app {

namespace {

constexpr const char* qtAccessibilityAlwaysOn = "QT_LINUX_ACCESSIBILITY_ALWAYS_ON";

bool launchedAsLoginItem(int argc, char** argv) {
    for (int index = 1; index < argc; ++index) {
        if (LoginItem::launchArgument == argv[index]) {
            return true;
        }
    }
    return false;
}

// What the app needs of the desktop, installed where the services look for it.
platform::DesktopInputServices installDesktopServices() {
    platform::DesktopInputServices input =
        platform::DesktopInputServices::install([] { return Shortcuts::bindings(); });
    platform::LidState::install(std::make_shared<platform::UPowerLidState>());
    platform::SleepInhibitor::install(std::make_shared<platform::LogindSleepInhibitor>());
    platform::CalendarStore::install(std::make_shared<platform::EvolutionCalendarModule>());
    platform::PermissionPanes::install(std::make_shared<platform::DesktopPermissionPanes>());
    platform::LinkOpener::install(std::make_shared<platform::QtLinkOpener>());
    platform::FileViewer::install(std::make_shared<platform::FreedesktopFileViewer>());
    platform::PathMonitor::install(
        std::make_shared<FirstUsePathMonitor>([] { return std::make_shared<platform::GioPathMonitor>(); }));
    return input;
}

} // namespace

int TamselVoiceApp::main(int argc, char** argv) {
    if (const std::optional<int> answered = LaunchOptions::answer(argc, argv, std::cout, std::cerr)) {
        return *answered;
    }
    const bool loginItem = launchedAsLoginItem(argc, argv);
    // Before anything else: of two copies started in the same instant only one goes on, so that no two
    // share the store, the downloads and the desktop's services. A copy already running takes the
    // reopen; an autostarted one leaves it alone.
    platform::SingleInstance instance(platform::InstanceSocket::path(platform::mainBundleIdentifier()),
                                      loginItem ? platform::SingleInstance::Handover::nothing
                                                : platform::SingleInstance::Handover::reopen);
    if (!instance.claimed()) {
        if (instance.handedOver()) {
            return 0;
        }
        // The copy that has the app is stopped or hangs: the user is told which it is, never left with a
        // launch that did nothing.
        std::cerr << SilentCopyWindow::reason(instance.silentHolder()) << ' '
                  << SilentCopyWindow::details(instance.silentHolder()) << '\n';
        if (!loginItem) {
            QApplication application(argc, argv);
            SilentCopyWindow::show(instance.silentHolder());
        }
        return 1;
    }
    // The spelling dictionary's read, which the dictation controller starts, waits for the first window.
    platform::HunspellSpellChecker::holdBackSharedRead();
    // Qt's accessibility bridge takes the session's accessibility as it stands when the accessibility bus
    // appears, and the app switches it on itself after its first frame: so the bridge puts the app's
    // windows on that bus whenever there is one, and screen readers read them.
    if (!platform::Environment::get(qtAccessibilityAlwaysOn)) {
        platform::Environment::set(qtAccessibilityAlwaysOn, "1");
    }
    QApplication application(argc, argv);
    // The session bus connects and the portal is asked for light or dark while the windows are built.
    // Not before the application: with the bus made before it, a key press was now and then lost.
    EarlyAppearance earlyAppearance;
    // The store opens and the first lists are read while the windows are built. Not before the
    // application either: a thread reading the store beside Qt's start slowed that start by more than
    // the reading takes.
    auto firstLists = std::make_shared<FirstLists>(ControlSocket::supportDirectory());
    const LaunchWarmUp warmUp;
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The app lives in the tray; closing its windows does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("Tamsel Voice"));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(platform::desktopApplicationId()));

    platform::MainQueue& queue = platform::MainQueue::shared();
    queue.bind([&application](platform::MainQueue::Job job) {
        QMetaObject::invokeMethod(&application, std::move(job), Qt::QueuedConnection);
    });
    platform::DesktopInputServices input = installDesktopServices();

    AppAppearance appearance(SettingsWindow::Appearance::load(platform::UserDefaults::standard()),
                             earlyAppearance.portal());
    AppAppearance::apply(appearance.current());

    AppState state;
    AppDelegate delegate(state);
    Termination::setHandler([&delegate] {
        delegate.applicationShouldTerminate([](bool terminate) {
            if (terminate) {
                QCoreApplication::exit(0);
            }
        });
    });
    platform::TerminationSignals signals([](int /*signalNumber*/) { Termination::request(); });
    QObject::connect(&application, &QGuiApplication::commitDataRequest,
                     [](QSessionManager& /*manager*/) { Termination::request(); });

    if (!delegate.applicationDidFinishLaunching(
            {loginItem, std::move(input.keyTap), std::move(firstLists), std::move(input.shortcutRoad),
             std::move(input.desktopTriggers), std::move(input.awaitShortcutPortal)})) {
        queue.unbind();
        // Nothing was started, so nothing waits to be saved or stopped: a request to quit (a term signal,
        // the session ending) ends the program at once, as closing the window does.
        Termination::setHandler([] { QCoreApplication::exit(1); });
        if (delegate.storeFailure) {
            StoreFailureWindow::show(delegate.storeFailure->reason, delegate.storeFailure->file,
                                     delegate.storeFailure->refusal, instance);
        }
        Termination::setHandler(nullptr);
        return 1;
    }
    AppAppearance::apply(appearance.current());
    appearance.onChange([](Appearance next) { AppAppearance::apply(next); });
    delegate.settings->appliesAppearance = [&appearance](SettingsWindow::Appearance chosen) {
        appearance.setSetting(chosen);
    };
    instance.serve([&delegate] { delegate.applicationShouldHandleReopen(); });

    // The app runs on an X server (Xwayland, under a Wayland compositor), which Qt ends the process with:
    // the log says why, and the store is closed as a quit closes it. A meeting being recorded keeps the
    // audio written so far, and the next start recovers it as after any interrupted run.
    UnplannedExit::arm([&delegate] {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        const std::optional<std::string> loss = x11 != nullptr && x11->connection() != nullptr
                                                    ? platform::x11ConnectionLoss(x11->connection())
                                                    : std::nullopt;
        if (loss) {
            delegate.logger.error(
                "ending: the connection to the display broke ({}): the desktop's compositor "
                "or X server ended; closing the store, and a meeting being recorded is "
                "recovered at the next start",
                platform::log::pub(*loss));
        } else {
            delegate.logger.error("ending: a library ended the process; closing the store, and a meeting "
                                  "being recorded is recovered at the next start");
        }
        if (delegate.store) {
            delegate.store->close();
        }
    });
    const int status = QApplication::exec();
    UnplannedExit::disarm();
    Termination::setHandler(nullptr);
    // The delegate goes before the claim does.
    instance.serve(nullptr);
    // A speech preparation still under way (a Retry's runs on a worker nothing else waits for) ends, or
    // is waited for, while everything it reports to is still there.
    SpeechEngine::shared().close();
    queue.unbind();
    return status;
}

} // namespace tamsel::app
