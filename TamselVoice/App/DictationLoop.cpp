/*
 * Runs dictation's start-up on one task thread, in order: commands served, road posted, portal
 * awaited if there is no shortcut, trust polled, shortcut installed. The thread keeps its own copy
 * of the access and posts changes through the queue, so AppState is read and written only in
 * queued jobs. Each early return leaves the last posted state showing.
 */
#include "TamselVoice/App/DictationLoop.h"

#include <chrono>
#include <exception>
#include <utility>

#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/ShortcutAccess.h"

namespace tamsel::app {

using platform::log::pub;

void DictationLoop::setDictationState(AppState& state, const DictationState& value, platform::Clock& clock) {
    // An equal value leaves before the mark as well as the write: posting Idle while Idle shows
    // adds no mark.
    if (state.dictation.get() == value) {
        return;
    }
    state.dictationMarks.record(value, std::nullopt, clock.now());
    state.dictation.set(value);
}

std::string DictationLoop::waitingMessage(const platform::AccessibilityTrust& trust) {
    return "Allow " + trust.permissionName() + " in Settings to use the hotkey";
}

std::shared_ptr<platform::Task> DictationLoop::run(AppState& state, Environment environment,
                                                   platform::Logger logger) {
    return platform::Task::start([&state, environment = std::move(environment),
                                  logger = std::move(logger)](std::stop_token stop) {
        // Each job carries its own copies of the value, the clock and the weak owner, because it
        // may run after this thread has ended.
        auto post = [&](DictationState value) {
            environment.queue->async(
                [&state, alive = environment.alive, clock = environment.clock, value = std::move(value)] {
                    // Tested when the job runs, not when it is posted: the owner may go in
                    // between, and `state` is a plain reference.
                    if (!alive.expired()) {
                        setDictationState(state, value, *clock);
                    }
                });
        };
        auto postAccess = [&](ShortcutAccess access) {
            environment.queue->async([&state, alive = environment.alive, access = std::move(access)] {
                if (!alive.expired()) {
                    state.shortcutAccess.set(access);
                }
            });
        };
        // Comes before the road is asked for, since the command road may return below without ever
        // reaching start().
        if (environment.serve) {
            environment.serve();
        }
        ShortcutAccess access{environment.road ? environment.road() : platform::ShortcutRoad::keyTap,
                              environment.family};
        postAccess(access);
        if (access.road == platform::ShortcutRoad::command) {
            logger.notice("dictation starts with `tamsel dictation toggle` (or `start` and `stop`) bound in "
                          "the desktop's own settings: "
                          "this desktop gives apps no shortcut");
            // Kept from before the road changes, so that the job further down can compare the
            // shown state with exactly the text posted here.
            const std::string pill = *access.pillMessage();
            post(DictationState::Failed{pill});
            // A portal that answers late is used once it does; the command serves meanwhile.
            if (!environment.awaitPortal || !environment.awaitPortal(stop)) {
                return;
            }
            logger.notice("the desktop's shortcut portal answered: its shortcuts are asked for");
            access.road = platform::ShortcutRoad::portal;
            postAccess(access);
            environment.queue->async([&state, alive = environment.alive, clock = environment.clock, pill] {
                // Unless a dictation by the command shows meanwhile.
                if (!alive.expired() &&
                    state.dictation.get() == DictationState(DictationState::Failed{pill})) {
                    setDictationState(state, DictationState::Idle{}, *clock);
                }
            });
        }
        // Taken after the wait above, so it is true both for a portal found at once and for one
        // that answered late.
        const bool portal = access.road == platform::ShortcutRoad::portal;
        auto readTriggers = [&] {
            if (portal) {
                access.triggers =
                    environment.triggers ? environment.triggers() : std::map<std::string, std::string>{};
                postAccess(access);
            }
        };
        if (!environment.trust->isTrusted()) {
            // There is no system prompt to raise here: the waiting message says what to do.
            post(DictationState::Failed{waitingMessage(*environment.trust)});
            logger.info("waiting for accessibility");
            while (!environment.trust->isTrusted()) {
                // A false return means the pause was stopped: the task ends without start(), and
                // the waiting message stays.
                if (!environment.clock->sleepFor(std::chrono::seconds(1), stop)) {
                    return;
                }
            }
            // Posted before start() is tried, so a failure's message is queued after it and is not
            // wiped by Idle.
            post(DictationState::Idle{});
        }
        logger.info("accessibility trusted");
        try {
            environment.start();
        } catch (const std::exception& error) {
            logger.error("dictation stopped: {}", pub(error.what()));
            // Read on failure too, and before pillMessage() below, which then works from what the
            // desktop bound. On the other roads this does nothing.
            readTriggers();
            if (portal) {
                logger.notice(
                    "dictation starts with `tamsel dictation toggle` only: the desktop bound no shortcut");
            }
            post(DictationState::Failed{access.pillMessage().value_or(unavailableMessage)});
            return;
        }
        readTriggers();
        if (portal) {
            logger.notice("dictation starts with the desktop's shortcuts, bound through its portal ({})",
                          pub(access.boundTriggers()));
        } else {
            logger.notice("dictation starts with the app's own shortcuts");
        }
    });
}

} // namespace tamsel::app
