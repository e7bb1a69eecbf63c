/*
 * Sends a chosen text back to the application noted when the menu opened, or copies it when that
 * fails. `menuWillOpen` has to run before `paste`, because it alone sets `previousApp_`. `paste`
 * lands at once if the target is in front; otherwise it activates the target and checks
 * repeatedly, and both ways end in `land`, which chooses between keystroke and copy.
 */
#include "TamselVoice/State/StatusItem/RePaste.h"

#include <unistd.h>

#include <exception>
#include <functional>
#include <utility>

#include "Core/Dictation/Delivery/Paster.h"
#include "Core/Dictation/Destination/DestinationReader.h"
#include "Platform/Accessibility/RunningApplications.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/WorkerPool.h"
#include "Platform/Text/Graphemes.h"
#include "TamselVoice/State/MainWindow/AttemptLoop.h"

namespace tamsel::app {

RePaste::Environment RePaste::Environment::installed() {
    Environment environment;
    environment.applications = platform::RunningApplications::installed();
    environment.focus = [] { return DestinationReader::capture().focus; };
    environment.paste = [](const std::string& text, std::function<void(bool)> typed) {
        // A worker waits for the deliveries' thread, so that the menu's click never holds the main thread
        // while a keyboard types key by key or a desktop asks for permission.
        platform::WorkerPool::shared().execute([text, typed = std::move(typed)] {
            bool sent = true;
            try {
                Paster::inTurn([text] { Paster::paste(text, false); });
            } catch (const std::exception&) {
                // An exception from the paster becomes a `false` answer, which is what makes
                // `land` fall back to copying.
                sent = false;
            }
            // The answer goes back through the main queue because the callback from `land` uses
            // the main-thread-only object.
            platform::MainQueue::shared().async([typed, sent] { typed(sent); });
        });
    };
    environment.copy = [](const std::string& text) { Paster::copy(text); };
    environment.queue = &platform::MainQueue::shared();
    environment.clock = platform::SystemClock::shared();
    environment.ownProcess = static_cast<std::int64_t>(::getpid());
    return environment;
}

RePaste::RePaste(std::function<void(std::int64_t chars)> announceCopied, Environment environment)
    : announceCopied_(std::move(announceCopied)), environment_(std::move(environment)) {}

RePaste::~RePaste() = default;

void RePaste::menuWillOpen() {
    previousApp_ = environment_.applications->frontmost();
    if (previousApp_ && previousApp_->processIdentifier == environment_.ownProcess) {
        previousApp_.reset();
    }
}

void RePaste::paste(const std::string& text) {
    if (!previousApp_ || environment_.applications->isTerminated(*previousApp_)) {
        copyAndAnnounce(text);
        return;
    }
    // Held by value, since the menu may open again and change `previousApp_` while a wait still
    // runs.
    const platform::RunningApplication target = *previousApp_;
    if (isFrontmost(target)) {
        land(text, target);
        return;
    }
    environment_.applications->activate(target);
    // Finished loops are dropped here, not from inside their own callback, so one may stay in the
    // list until the next re-paste that has to wait.
    std::erase_if(waits_, [](const std::unique_ptr<AttemptLoop>& wait) { return wait->isFinished(); });
    // Checks up to ten times, 50 ms apart, and lands after the tenth whether or not it came; once it
    // is in front, it lands at once.
    auto checks = std::make_shared<int>(0);
    waits_.push_back(AttemptLoop::start(*environment_.queue, environment_.clock, frontChecks,
                                        frontCheckInterval, [this, text, target, checks] {
                                            ++*checks;
                                            // On the tenth check the count is no longer below
                                            // `frontChecks`, so `land` runs even with the target
                                            // still behind and then copies.
                                            if (!isFrontmost(target) && *checks < frontChecks) {
                                                return true;
                                            }
                                            land(text, target);
                                            return false;
                                        }));
}

bool RePaste::isFrontmost(const platform::RunningApplication& application) const {
    const std::optional<platform::RunningApplication> front = environment_.applications->frontmost();
    if (!front) {
        return false;
    }
    // One positive process id is enough to compare by id; window number and bundle id decide only
    // when neither side has one.
    if (front->processIdentifier > 0 || application.processIdentifier > 0) {
        return front->processIdentifier == application.processIdentifier;
    }
    return front->windowNumber == application.windowNumber && front->bundleID == application.bundleID;
}

void RePaste::land(const std::string& text, const platform::RunningApplication& application) {
    // The focus belongs to whichever application is in front, so that is checked on both sides of
    // the read: a switch in between leads to the copy.
    if (isFrontmost(application) && environment_.focus() != Destination::Focus::noTextField &&
        isFrontmost(application)) {
        environment_.paste(text, [this, alive = std::weak_ptr<int>(lifetime_), text](bool typed) {
            // Where no keystroke could be sent, the copy keeps the text.
            if (!typed && !alive.expired()) {
                copyAndAnnounce(text);
            }
        });
        return;
    }
    copyAndAnnounce(text);
}

void RePaste::copyAndAnnounce(const std::string& text) {
    environment_.copy(text);
    if (announceCopied_) {
        // Counts grapheme clusters, not bytes, so an accented letter counts as one.
        announceCopied_(static_cast<std::int64_t>(platform::graphemeCount(text)));
    }
}

} // namespace tamsel::app
