#include "Core/Dictation/Controller/DictationController.h"

#include <chrono>
#include <exception>
#include <utility>

#include "Core/Cloud/CloudSwitches.h"
#include "Platform/Accessibility/RunningApplications.h"
#include "Platform/Concurrency/OneShot.h"
#include "Platform/Foundation/HostClock.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Input/Pasteboard.h"
#include "Platform/Input/SecureEventInput.h"
#include "Platform/Input/SyntheticKeyboard.h"
#include "Platform/Text/SpellChecker.h"

namespace tamsel {

using platform::log::pub;
using namespace std::chrono_literals;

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
    environment.mainQueue = &platform::MainQueue::shared();
    environment.clock = platform::ContinuousClock::shared();
    environment.hostTime = [] { return platform::HostClock::continuousNanoseconds(); };
    environment.spellChecker = &platform::SpellChecker::system();
    return environment;
}

DictationController::DictationController(Environment environment) : environment_(std::move(environment)) {}

DictationController::~DictationController() {
    shutdown_.request_stop();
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
    for (const TaskHandle& task : tasks) {
        task->cancel();
    }
    for (const TaskHandle& task : tasks) {
        task->wait();
    }
    helpers_.waitForAll();
    {
        Lock lock(mutex_);
        tasks = std::move(retiredTasks_);
    }
    tasks.clear();
    hotkey_.reset();
    std::map<platform::UUID, platform::AsyncStream<Publication>::Continuation> continuations;
    {
        Lock lock(mutex_);
        continuations.swap(stateContinuations_);
    }
    for (const auto& [id, continuation] : continuations) {
        continuation.finish();
    }
}

// ---- Starting and the shortcut loop ---------------------------------------------------------

void DictationController::start() {
    std::unique_ptr<Hotkey> hotkey = environment_.makeHotkey();
    hotkey->install();
    Hotkey* events = hotkey.get();
    {
        Lock lock(mutex_);
        hotkey_ = std::move(hotkey);
    }
    logger_.info("hotkey installed");
    helpers_.run([microphone = environment_.microphone] { microphone->prepare(); });
    readinessTask_ = platform::Task::start([this](std::stop_token stop) {
        platform::AsyncStream<SpeechEngine::Readiness> readiness = environment_.speech->readiness();
        while (std::optional<SpeechEngine::Readiness> value = readiness.next(stop)) {
            Lock lock(mutex_);
            speechReadiness_ = std::move(*value);
        }
    });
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

void DictationController::handle(Hotkey::Event event) {
    Phase phase = Phase::idle;
    {
        Lock lock(mutex_);
        phase = phase_;
    }
    switch (event.value()) {
    case Hotkey::Event::holdPressed:
        if (phase == Phase::idle) {
            beginListening();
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
            if (event.duringHold()) {
                return;
            }
            beginListening();
        }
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

void DictationController::finish() {
    platform::Clock::TimePoint keyUp;
    std::uint64_t release = 0;
    {
        Lock lock(mutex_);
        if (phase_ != Phase::holding && phase_ != Phase::handsFree) {
            return;
        }
        keyUp = environment_.clock->now();
        release = environment_.hostTime();
        phase_ = Phase::working;
    }
    stopCapture(release);
    transcribeCaptured(keyUp);
}

void DictationController::discardWithUndo(Hotkey::Event event) {
    logger_.info("{}", pub(std::string(event.caseName())));
    discard(true);
}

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
    if (!discard(false)) {
        return;
    }
    if (const std::optional<std::string> message = secureInputFailure()) {
        logger_.notice("secure input ate the toggle chord");
        Lock lock(mutex_);
        publish(lock, DictationState::Failed{*message});
        scheduleReset(lock, 3s);
    }
}

void DictationController::enterHandsFree(const Lock& lock) {
    phase_ = Phase::handsFree;
    publish(lock, DictationState::Listening{lastLevel_, true});
    logger_.info("hands-free");
}

// ---- The app's calls ------------------------------------------------------------------------

void DictationController::press(HandsFreeAction action) {
    {
        Lock lock(mutex_);
        if (phase_ != Phase::handsFree) {
            return;
        }
    }
    // The finish runs the whole delivery, which needs the main queue the caller may be serving.
    const Hotkey::Event event = action == HandsFreeAction::finish ? Hotkey::Event::toggledDuringHold(false)
                                                                  : Hotkey::Event(Hotkey::Event::cancelled);
    helpers_.run([this, event] { handle(event); });
}

void DictationController::announceCopied(std::int64_t chars) {
    Lock lock(mutex_);
    if (phase_ != Phase::idle) {
        return;
    }
    publish(lock, DictationState::Copied{chars});
    scheduleReset(lock, 1500ms);
}

platform::AsyncStream<DictationController::Publication> DictationController::state() {
    auto [stream, continuation] = platform::AsyncStream<Publication>::makeStream();
    const platform::UUID id = platform::UUID::random();
    {
        Lock lock(mutex_);
        continuation.yield(Publication{sequence_, currentState_});
        stateContinuations_.emplace(id, continuation);
    }
    // Runs once: when the subscriber lets go, or when the destructor finishes the stream.
    continuation.onTermination([this, id](platform::TerminationReason) {
        Lock lock(mutex_);
        stateContinuations_.erase(id);
    });
    return std::move(stream);
}

DictationController::Evidence DictationController::indicatorEvidence() const {
    Lock lock(mutex_);
    return {marks_, stateContinuations_.size()};
}

SpeechEngine::Readiness DictationController::speechReadiness() const {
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

// ---- Publication and the reset timer --------------------------------------------------------

void DictationController::publish(const Lock&, DictationState state) {
    if (state == currentState_) {
        return;
    }
    if (!(currentState_.get<DictationState::Listening>() && state.get<DictationState::Listening>())) {
        logger_.info("state {} -> {}", pub(currentState_.description()), pub(state.description()));
    }
    currentState_ = std::move(state);
    ++sequence_;
    marks_.record(currentState_, sequence_, environment_.clock->now());
    for (const auto& [id, continuation] : stateContinuations_) {
        continuation.yield(Publication{sequence_, currentState_});
    }
}

void DictationController::scheduleReset(const Lock& lock, platform::Clock::Duration after) {
    if (resetTask_) {
        resetTask_->cancel();
        retire(lock, std::move(resetTask_));
    }
    resetTask_ = platform::Task::start([this, after](std::stop_token stop) {
        if (!environment_.clock->sleepFor(after, stop)) {
            return;
        }
        Lock resetLock(mutex_);
        // A reset cancelled while it woke (a newer one, an undo) is checked under the lock it is
        // cancelled under.
        if (stop.stop_requested() || phase_ != Phase::idle) {
            return;
        }
        undoable_.reset();
        publish(resetLock, DictationState::Idle{});
    });
}

// ---- Helpers --------------------------------------------------------------------------------

void DictationController::runOnMain(std::function<void()> job) {
    auto done = std::make_shared<platform::OneShot<bool>>();
    environment_.mainQueue->async([job = std::move(job), done] {
        try {
            job();
            done->deliver(true);
        } catch (...) {
            done->fail(std::current_exception());
        }
    });
    done->wait();
}

void DictationController::retire(const Lock&, TaskHandle task) {
    if (!task) {
        return;
    }
    std::erase_if(retiredTasks_, [](const TaskHandle& retired) { return retired->isFinished(); });
    retiredTasks_.push_back(std::move(task));
}

bool DictationController::cleanupEnabled() const {
    return CloudSwitches::isEnabled(CloudSwitches::cleanupKey, *environment_.defaults);
}

std::string DictationController::describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return caught.what();
    } catch (...) {
        return "unknown error";
    }
}

std::int64_t DictationController::milliseconds(platform::Clock::Duration duration) const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

} // namespace tamsel
