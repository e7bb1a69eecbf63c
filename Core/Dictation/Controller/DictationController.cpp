/*
 * Runs the life of a dictation as a small state machine: idle, holding, handsFree and working.
 * Shortcut events, app commands and the indicator's actions go through handle or finish, which
 * leave starting, capture and delivery to helper classes working on this object's state. mutex_
 * guards that state and is released before any wait for a task, as the tasks take it themselves. A
 * path that ends a dictation first moves the phase to working under the lock, so that a second one
 * finds nothing to end. destinationGeneration_ tells a dictation's late events from those of the
 * next.
 */
#include "Core/Dictation/Controller/DictationController.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "Core/Cloud/CloudSwitches.h"
#include "Core/Dictation/Controller/DictationCaptureCut.h"
#include "Core/Dictation/Controller/DictationDelivery.h"
#include "Core/Dictation/Controller/DictationListenStart.h"
#include "Core/Dictation/Controller/DictationSecureInputTap.h"
#include "Platform/Foundation/HostClock.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Input/SecureEventInput.h"
#include "Platform/Text/SpellChecker.h"

namespace tamsel {

using platform::log::pub;
using namespace std::chrono_literals;

namespace {

// More than 10 s of audio at 16 kHz is worth an undo.
constexpr std::size_t undoableSampleCount = 160000;

} // namespace

DictationController::Environment DictationController::Environment::installed(
    std::shared_ptr<SpeechEngine> speech, std::shared_ptr<DictationRecords> store,
    std::shared_ptr<const TamselAPI> cloud, std::function<std::unique_ptr<Hotkey>()> makeHotkey) {
    Environment environment;
    environment.speech = std::move(speech);
    environment.store = std::move(store);
    environment.cloud = std::move(cloud);
    environment.microphone = DictationMicrophone::shared();
    environment.makeHotkey = std::move(makeHotkey);
    environment.paster = Paster::Services::installed();
    environment.destination = DestinationReader::Services::installed();
    environment.secureInput = platform::SecureEventInput::installed();
    environment.secureInputHolder = [] { return SecureInput::currentHolder(); };
    environment.defaults = &platform::UserDefaults::standard();
    environment.clock = platform::ContinuousClock::shared();
    environment.hostTime = [] { return platform::HostClock::continuousNanoseconds(); };
    environment.spellChecker = &platform::SpellChecker::system();
    return environment;
}

// The clock is read from the member because the parameter has already been moved from. This needs
// environment_ to be declared before publisher_.
DictationController::DictationController(Environment environment)
    : environment_(std::move(environment)), publisher_(environment_.clock) {}

// The order matters: first the sources of new work stop, then the running tasks, then the helpers,
// and last the hotkey and the publisher that all of them may still use.
DictationController::~DictationController() {
    shutdown_.request_stop();
    // A command still queued sees the shutdown and does nothing.
    commands_.reset();
    // The shortcut loop is joined first, since an event it is handling can still create the tasks
    // collected below.
    for (const TaskHandle& task : {loopTask_, readinessTask_}) {
        if (task) {
            task->cancel();
            task->wait();
        }
    }
    std::vector<TaskHandle> tasks;
    std::optional<platform::UUID> session;
    {
        Lock lock(mutex_);
        session = std::exchange(microphoneSessionID_, std::nullopt);
        tasks = std::move(retiredTasks_);
        for (TaskHandle* task : {&captureTask_, &destinationTask_, &resetTask_}) {
            if (*task) {
                tasks.push_back(std::move(*task));
            }
        }
    }
    // A dictation still listening leaves no session of its own behind.
    if (session) {
        environment_.microphone->stop(*session);
    }
    // All tasks are cancelled before the first wait, so they wind down side by side. The lock is
    // already released, because a task may need it to finish.
    for (const TaskHandle& task : tasks) {
        task->cancel();
    }
    for (const TaskHandle& task : tasks) {
        task->wait();
    }
    // A helper may be running a whole delivery, which can retire more tasks; hence the second look
    // at retiredTasks_ afterwards.
    helpers_.waitForAll();
    {
        Lock lock(mutex_);
        tasks = std::move(retiredTasks_);
    }
    tasks.clear();
    // The loop task reads its events through a raw pointer to this object, so it may go only after
    // that task has been joined.
    hotkey_.reset();
    publisher_.finishAll();
}

// ---- Starting and the shortcut loop ---------------------------------------------------------

void DictationController::serve() {
    // start() calls this too, so the once flag keeps a repeated call from preparing the microphone
    // again or replacing the running readiness task.
    std::call_once(served_, [this] {
        helpers_.run([microphone = environment_.microphone] { microphone->prepare(); });
        readinessTask_ = platform::Task::start([this](std::stop_token stop) {
            platform::AsyncStream<SpeechReadiness> readiness = environment_.speech->readiness();
            while (std::optional<SpeechReadiness> value = readiness.next(stop)) {
                // The lock is taken per value and not around next(), which may wait for long.
                Lock lock(mutex_);
                speechReadiness_ = std::move(*value);
            }
        });
    });
}

void DictationController::start() {
    serve();
    std::unique_ptr<Hotkey> hotkey = environment_.makeHotkey();
    hotkey->install();
    Hotkey* events = hotkey.get();
    {
        Lock lock(mutex_);
        hotkey_ = std::move(hotkey);
    }
    logger_.info("hotkey installed");
    // Events are handled one at a time on this task. The next one is read only when handle
    // returns, which after a finish includes the whole delivery.
    loopTask_ = platform::Task::start([this, events](std::stop_token stop) {
        while (std::optional<Hotkey::Event> event = events->events().next(stop)) {
            handle(*event);
        }
    });
}

void DictationController::verifyHotkey() {
    Hotkey* hotkey = nullptr;
    {
        Lock lock(mutex_);
        hotkey = hotkey_.get();
    }
    if (hotkey) {
        hotkey->verify();
    }
}

// The phase is a snapshot and may be out of date once the lock is released. finish, releaseHold
// and discard therefore check it again under the lock before they change anything.
void DictationController::handle(Hotkey::Event event) {
    Phase phase = Phase::idle;
    {
        Lock lock(mutex_);
        phase = phase_;
    }
    switch (event.value()) {
    case Hotkey::Event::holdPressed:
        if (phase == Phase::idle) {
            DictationListenStart(*this).run();
        } else if (phase == Phase::handsFree) {
            finish();
        }
        return;
    case Hotkey::Event::holdReleased:
        if (phase == Phase::holding) {
            releaseHold();
        }
        return;
    case Hotkey::Event::toggled:
        if (phase == Phase::idle) {
            // A chord pressed while the key is held must not start a new dictation once the one it
            // belonged to is over.
            if (event.duringHold()) {
                return;
            }
            DictationListenStart(*this).run();
        }
        // phase still holds the value from before the start above, so idle here means that
        // listening may just have begun. From holding, the chord turns the running dictation
        // hands-free without stopping its capture.
        if (phase == Phase::idle || phase == Phase::holding) {
            // From idle only when listening began.
            Lock lock(mutex_);
            if (phase_ == Phase::holding) {
                enterHandsFree(lock);
            }
        } else if (phase == Phase::handsFree) {
            finish();
        }
        return;
    case Hotkey::Event::holdInterrupted:
    case Hotkey::Event::cancelled:
        if (phase == Phase::holding || phase == Phase::handsFree) {
            discardWithUndo(event);
        }
        return;
    }
}

// Ends the dictation and delivers it on the calling thread, so it returns only after the delivery.
void DictationController::finish() {
    platform::Clock::TimePoint keyUp;
    std::uint64_t release = 0;
    bool toggled = false;
    {
        Lock lock(mutex_);
        if (phase_ != Phase::holding && phase_ != Phase::handsFree) {
            return;
        }
        toggled = phase_ == Phase::handsFree;
        // Two clocks are read at the same moment: keyUp is where the delivery counts its times
        // from, and release is the host time at which a shared stream is cut.
        keyUp = environment_.clock->now();
        release = environment_.hostTime();
        phase_ = Phase::working;
    }
    DictationCaptureCut(*this).stop(release);
    DictationDelivery(*this).run(keyUp, toggled);
}

void DictationController::discardWithUndo(Hotkey::Event event) {
    logger_.info("{}", pub(std::string(event.caseName())));
    discard(true);
}

// Tells a dictation from a tap: a hold of 300 ms is finished, one of 299 ms is discarded without
// an undo. If pressedAt_ is not set, held stays 0 and the press counts as a tap.
void DictationController::releaseHold() {
    platform::Clock::Duration held{0};
    {
        Lock lock(mutex_);
        if (phase_ != Phase::holding) {
            return;
        }
        if (pressedAt_) {
            held = environment_.clock->now() - *pressedAt_;
        }
    }
    if (held >= 300ms) {
        finish();
        return;
    }
    logger_.info("discarded a {} ms tap", pub(milliseconds(held)));
    // False means another caller ended the dictation in between, and its state must not be covered
    // by a failure message.
    if (!discard(false)) {
        return;
    }
    // The check comes after a tap because the toggle chord may have been meant, with secure input
    // keeping its other key from arriving. The message stays for 3 s.
    if (const std::optional<std::string> message = DictationSecureInputTap::failure(
            *environment_.secureInput, *environment_.defaults, environment_.secureInputHolder)) {
        logger_.notice("secure input ate the toggle chord");
        Lock lock(mutex_);
        publisher_.publish(DictationState::Failed{*message});
        scheduleReset(lock, 3s);
    }
}

void DictationController::enterHandsFree(const Lock&) {
    phase_ = Phase::handsFree;
    publisher_.publish(DictationState::Listening{lastLevel_, true});
    logger_.info("hands-free");
}

// ---- The app's calls ------------------------------------------------------------------------

void DictationController::press(HandsFreeAction action) {
    {
        // An early way out that saves starting a helper; handle checks the phase again when the
        // helper runs.
        Lock lock(mutex_);
        if (phase_ != Phase::handsFree) {
            return;
        }
    }
    // The finish runs the whole delivery, transcription included, which the caller (the indicator, on the
    // application's thread) must not wait for.
    const Hotkey::Event event = action == HandsFreeAction::finish ? Hotkey::Event::toggledDuringHold(false)
                                                                  : Hotkey::Event(Hotkey::Event::cancelled);
    helpers_.run([this, event] { handle(event); });
}

// Puts the command on the queue and returns at once. Each command is turned into the shortcut
// event it stands for, so both follow the same rules.
void DictationController::perform(platform::DictationCommand command) {
    commands_->async([this, command] {
        if (shutdown_.stop_requested()) {
            return;
        }
        logger_.info("command {}", pub(std::string(command.rawValue())));
        Phase phase = Phase::idle;
        {
            Lock lock(mutex_);
            phase = phase_;
        }
        switch (command.value()) {
        case platform::DictationCommand::toggle:
            handle(Hotkey::Event::toggledDuringHold(false));
            return;
        case platform::DictationCommand::start:
            // In the hands-free phase a holdPressed would finish the dictation, so a start is
            // passed on only from idle.
            if (phase == Phase::idle) {
                handle(Hotkey::Event::holdPressed);
            }
            return;
        case platform::DictationCommand::stop:
            // Goes through releaseHold, so a stop within 300 ms of the press discards the
            // dictation as a tap.
            if (phase == Phase::holding) {
                handle(Hotkey::Event::holdReleased);
            } else if (phase == Phase::handsFree) {
                finish();
            }
            return;
        }
    });
}

void DictationController::announceCopied(std::int64_t chars) {
    Lock lock(mutex_);
    // A running dictation owns the indicator, so the notice is dropped instead of covering its
    // state.
    if (phase_ != Phase::idle) {
        return;
    }
    publisher_.publish(DictationState::Copied{chars});
    scheduleReset(lock, 1500ms);
}

platform::AsyncStream<DictationController::Publication> DictationController::state() {
    return publisher_.subscribe();
}

DictationController::Evidence DictationController::indicatorEvidence() const {
    return publisher_.evidence();
}

SpeechReadiness DictationController::speechReadiness() const {
    Lock lock(mutex_);
    return speechReadiness_;
}

std::optional<std::string> DictationController::lastPastedText() const {
    Lock lock(mutex_);
    return lastPastedText_;
}

std::optional<CleanupOutcome> DictationController::lastCleanup() const {
    Lock lock(mutex_);
    return lastCleanup_;
}

std::optional<std::int64_t> DictationController::lastCleanupMs() const {
    Lock lock(mutex_);
    return lastCleanupMs_;
}

std::int64_t DictationController::lastKeyUpToPasteMs() const {
    Lock lock(mutex_);
    return lastKeyUpToPasteMs_;
}

std::int64_t DictationController::lastKeyUpToLocalTextMs() const {
    Lock lock(mutex_);
    return lastKeyUpToLocalTextMs_;
}

std::int64_t DictationController::lastReadyToPasteMs() const {
    Lock lock(mutex_);
    return lastReadyToPasteMs_;
}

// ---- The reset timer ----------------------------------------------------------------------

void DictationController::scheduleReset(const Lock& lock, platform::Clock::Duration after) {
    // One reset is pending at a time, the newest. The old task is retired and not just dropped,
    // because it may already be awake and waiting for the lock, and the destructor has to join it.
    if (resetTask_) {
        resetTask_->cancel();
        retire(lock, std::move(resetTask_));
    }
    const platform::Clock::TimePoint due = environment_.clock->now() + after;
    // Kept beside the task so that finishWork can see whether a reset came due during the work.
    resetDue_ = due;
    resetTask_ = platform::Task::start([this, due](std::stop_token stop) {
        if (!environment_.clock->sleepUntil(due, stop)) {
            return;
        }
        Lock resetLock(mutex_);
        // A reset cancelled while it woke (a newer one, an undo) is checked under the lock it is
        // cancelled under. Work that went idle only at or after the due time was still under way then,
        // however late this thread got the lock.
        if (stop.stop_requested() || phase_ != Phase::idle || idleSince_ >= due) {
            return;
        }
        // The undo offer ends together with the state that showed it.
        undoable_.reset();
        resetDue_.reset();
        publisher_.publish(DictationState::Idle{});
    });
}

// The time is stored with the phase under one lock, since the reset compares it with its due time.
// discard calls this directly because it publishes a state of its own.
void DictationController::becomeIdle(const Lock&) {
    phase_ = Phase::idle;
    idleSince_ = environment_.clock->now();
}

// Makes up for a reset that came due during the work. With a due time of 10.0 s and work ending at
// 10.2 s, the reset task declines because idleSince_ is not before its due time, and the idle
// state is published here. With work ending at 9.8 s the reset task does it at 10.0 s.
void DictationController::finishWork(const Lock& lock) {
    becomeIdle(lock);
    // Due at or before now: the reset has found, or will find, that the work was still under way then.
    if (resetDue_ && *resetDue_ <= idleSince_) {
        undoable_.reset();
        resetDue_.reset();
        publisher_.publish(DictationState::Idle{});
    }
}

// ---- Helpers --------------------------------------------------------------------------------

void DictationController::retire(const Lock&, TaskHandle task) {
    if (!task) {
        return;
    }
    // Finished tasks are dropped on each call, so the list does not grow with every dictation. The
    // others stay until the destructor can wait for them.
    std::erase_if(retiredTasks_, [](const TaskHandle& retired) { return retired->isFinished(); });
    retiredTasks_.push_back(std::move(task));
}

bool DictationController::cleanupEnabled() const {
    return CloudSwitches::isEnabled(CloudSwitches::cleanupKey, *environment_.defaults);
}

std::int64_t DictationController::milliseconds(platform::Clock::Duration duration) const {
    // The cast cuts off fractions: 299.9 ms becomes 299.
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

// Clears the figures of the previous delivery, so that the getters do not report them for the next
// one. A time of 0 then means that nothing has been measured yet.
void DictationController::forgetLastDelivery(const Lock&) {
    lastPastedText_.reset();
    lastCleanup_.reset();
    lastCleanupMs_.reset();
    lastKeyUpToPasteMs_ = 0;
    lastKeyUpToLocalTextMs_ = 0;
    lastReadyToPasteMs_ = 0;
}

// ---- Discard and undo ---------------------------------------------------------------------

bool DictationController::discard(bool offerUndo) {
    {
        Lock lock(mutex_);
        if (phase_ != Phase::holding && phase_ != Phase::handsFree) {
            return false;
        }
        // Claims the dictation before the lock is released; a finish() arriving now returns
        // without doing anything.
        phase_ = Phase::working;
        // A tap keeps nothing, not even a destination that arrives while the capture stops.
        if (!offerUndo) {
            ++destinationGeneration_;
        }
    }
    // With an undo on offer the audio up to this moment is still collected.
    DictationCaptureCut(*this).stop(offerUndo ? std::optional(environment_.hostTime()) : std::nullopt);

    Lock lock(mutex_);
    if (offerUndo) {
        // Raised only after the capture has stopped, because receive drops events of another
        // generation and the tail for the undo would be lost. From here on, late events of this
        // dictation no longer count.
        ++destinationGeneration_;
    }
    if (destinationTask_) {
        destinationTask_->cancel();
    }
    retire(lock, std::move(destinationTask_));
    std::optional<Destination> destination = std::exchange(capturedDestination_, std::nullopt);
    std::optional<std::size_t> kept;
    // Exactly 160000 samples, 10 s, are not enough; 160001 are. The destination and the
    // interrupted mark are kept too, so that an undo delivers what a normal finish would have had.
    if (offerUndo && samples_.size() > undoableSampleCount) {
        undoable_ = Undoable{samples_, std::move(destination), captureInterrupted_};
        kept = samples_.size();
    }
    samples_.clear();
    becomeIdle(lock);
    if (kept) {
        logger_.notice("cancelled {} samples; undo offered", pub(*kept));
        publisher_.publish(DictationState::Cancelled{});
        // The offer lasts 5 s; then the reset clears undoable_ and publishes the idle state.
        scheduleReset(lock, 5s);
    } else {
        publisher_.publish(DictationState::Idle{});
    }
    return true;
}

void DictationController::undoCancel() {
    platform::Clock::TimePoint keyUp;
    {
        Lock lock(mutex_);
        // All three must hold: no other work is running, the indicator still shows the cancelled
        // state, and a recording is kept. A second call finds the phase at working or undoable_
        // empty and does nothing.
        if (phase_ != Phase::idle || !publisher_.current().get<DictationState::Cancelled>() || !undoable_) {
            return;
        }
        Undoable record = std::move(*undoable_);
        undoable_.reset();
        if (resetTask_) {
            // Cancelled under the lock the reset checks it under, so a reset that has just woken
            // cannot publish the idle state over the delivery.
            resetTask_->cancel();
            retire(lock, std::move(resetTask_));
        }
        logger_.info("undo");
        phase_ = Phase::working;
        samples_ = std::move(record.samples);
        capturedDestination_ = std::move(record.destination);
        captureInterrupted_ = record.interrupted;
        forgetLastDelivery(lock);
        // The delivery's times count from the undo, not from the original release. No capture is
        // stopped here, as the samples were already cut when the dictation was cancelled.
        keyUp = environment_.clock->now();
    }
    // The delivery, transcription included, is not for the caller (the indicator) to wait for.
    helpers_.run([this, keyUp] { DictationDelivery(*this).run(keyUp); });
}

} // namespace tamsel
