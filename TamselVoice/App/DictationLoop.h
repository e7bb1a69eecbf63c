#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <string>

#include "Core/Dictation/DictationState.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Input/AccessibilityTrust.h"
#include "Platform/Input/ShortcutRoad.h"
#include "Platform/Log/Logger.h"

namespace tamsel::app {

class AppState;

// Serving dictation for the app's life: the controller serves commands (`tamsel dictation`) from the start,
// and the UI state learns how dictation starts on this desktop (ShortcutAccess). Where the desktop gives
// apps no shortcut, the command is all there is, and the UI state says how to bind it, until a shortcut
// portal that answers late is there, whose road is taken then. Otherwise, while the
// process is not trusted to watch the keyboard, the UI state shows why and the trust is checked once a
// second; once trusted, the dictation controller takes the shortcut. A shortcut that cannot be installed
// shows "Hotkey unavailable", or under the desktop's portal that it bound none and where to bind one. The
// log names the road once. The waits run on a thread of their own; every UI state write is posted to the
// main queue.
class DictationLoop {
public:
    // What the UI state shows while the trust is missing, naming the setting that grants it.
    static std::string waitingMessage(const platform::AccessibilityTrust& trust);
    static constexpr const char* unavailableMessage = "Hotkey unavailable";

    struct Environment {
        std::shared_ptr<platform::AccessibilityTrust> trust;
        // The continuous clock: the checks' pauses and the marks' instants.
        std::shared_ptr<platform::Clock> clock;
        // The controller's start(): installs the shortcut and returns; throws when it cannot.
        std::function<void()> start;
        platform::MainQueue* queue = nullptr;
        // The UI state's owner; writes are dropped once it has expired.
        std::weak_ptr<void> alive;
        // The controller's serve(): commands are taken from then on.
        std::function<void()> serve;
        // How dictation starts here; the app's own tap when not given.
        std::function<platform::ShortcutRoad()> road;
        platform::DesktopFamily family = platform::DesktopFamily::other;
        // Under the portal, what the desktop bound, once start() has returned or failed.
        std::function<std::map<std::string, std::string>()> triggers;
        // Where the desktop gave apps no shortcut at first, waits until its shortcut portal is there (true),
        // or the loop is stopped (false); the portal's road is taken then. Nothing is waited for when not
        // given.
        std::function<bool(std::stop_token)> awaitPortal;
    };

    static std::shared_ptr<platform::Task> run(AppState& state, Environment environment,
                                               platform::Logger logger);

    // Sets a dictation state as the loop does: when it differs, stamped without a sequence, then written.
    static void setDictationState(AppState& state, const DictationState& value, platform::Clock& clock);
};

} // namespace tamsel::app
