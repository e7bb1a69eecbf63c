#include "Core/Dictation/Controller/DictationController.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <span>
#include <utility>

#include "Audio/Capture/CaptureStreamError.h"
#include "Audio/Capture/PermissionRequired.h"
#include "Core/Cloud/Client/TamselAPI.h"
#include "Core/Cloud/CloudSwitches.h"
#include "Core/Dictation/Controller/DictationCaptureCut.h"
#include "Core/Dictation/Controller/DictationCloudCleanup.h"
#include "Core/Dictation/Controller/DictationMicrophoneStream.h"
#include "Core/Dictation/Controller/DictationPaste.h"
#include "Core/Dictation/Destination/CaptureLevel.h"
#include "Core/Dictation/Destination/DestinationReader.h"
#include "Core/Dictation/Destination/DestinationRules.h"
#include "Core/Dictation/Shortcuts/Shortcuts.h"
#include "Core/Model/Decibels.h"
#include "Core/Model/Vocabulary.h"
#include "Core/Transcription/Fillers.h"
#include "Platform/Accessibility/RunningApplications.h"
#include "Platform/Concurrency/OneShot.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/HostClock.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Input/ModifierKeys.h"
#include "Platform/Input/Pasteboard.h"
#include "Platform/Input/SecureEventInput.h"
#include "Platform/Input/SyntheticKeyboard.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/SpellChecker.h"
#include "Platform/Text/Trimming.h"
#include "Platform/Text/Utf16.h"

namespace tamsel {

using platform::log::pub;
using namespace std::chrono_literals;

namespace {

constexpr const char* nothingHeard = "Didn't hear anything. Check your microphone.";

std::int64_t dictationDurationMs(std::size_t sampleCount) {
    return static_cast<std::int64_t>(static_cast<double>(sampleCount) / 16000.0 * 1000.0);
}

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
    DictationCaptureCut(*this).stop(release);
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

// ---- Beginning to listen --------------------------------------------------------------------

void DictationController::beginListening() {
    {
        Lock lock(mutex_);
        if (phase_ != Phase::idle) {
            return;
        }
        // A new press ends a pending undo offer, also when it is refused.
        undoable_.reset();
        std::optional<std::string> refusal;
        if (speechReadiness_.get<SpeechEngine::Readiness::Downloading>()) {
            logger_.info("press ignored: speech engine downloading");
            refusal = "Model downloading";
        } else if (speechReadiness_.get<SpeechEngine::Readiness::Warming>()) {
            logger_.info("press ignored: speech engine warming");
            refusal = "Preparing speech model";
        } else if (!speechReadiness_.get<SpeechEngine::Readiness::Ready>()) {
            logger_.info("press ignored: speech engine not ready; retrying");
            refusal = "Speech model didn't download. Trying again…";
            helpers_.run([speech = environment_.speech] {
                try {
                    speech->ensureReady();
                } catch (...) {
                    // The readiness stream tells how it went.
                }
            });
        }
        if (refusal) {
            publish(lock, DictationState::Failed{*refusal});
            scheduleReset(lock, 1s);
            return;
        }
    }

    std::optional<DictationMicrophoneStream> microphone;
    std::optional<std::string> failure;
    try {
        microphone = DictationMicrophoneStream::acquire(*environment_.microphone);
    } catch (const PermissionRequired& error) {
        if (error.permission() == Permission::microphone) {
            logger_.error("microphone denied");
            failure = "Allow Microphone in Settings";
        } else {
            logger_.error("microphone start failed: {}", pub(std::string(error.what())));
            failure = "Microphone unavailable";
        }
    } catch (...) {
        logger_.error("microphone start failed: {}", pub(describe(std::current_exception())));
        failure = "Microphone unavailable";
    }
    if (failure) {
        Lock lock(mutex_);
        publish(lock, DictationState::Failed{*failure});
        scheduleReset(lock, 3s);
        return;
    }

    const bool cleanup = cleanupEnabled();
    Hotkey* hotkey = nullptr;
    {
        Lock lock(mutex_);
        hotkey = hotkey_.get();
    }
    // Escape cancels from now on.
    if (hotkey) {
        hotkey->setListening(true);
    }

    Lock lock(mutex_);
    microphoneSessionID_ = microphone->sessionID;
    if (!microphoneSessionID_) {
        logger_.info("dictation reading the meeting's microphone stream");
    }
    samples_.clear();
    captureInterrupted_ = false;
    sharedTail_.reset();
    if (!microphoneSessionID_) {
        sharedTail_ = Collecting{};
    }
    lastPastedText_.reset();
    lastCleanup_.reset();
    lastCleanupMs_.reset();
    lastKeyUpToPasteMs_ = 0;
    lastKeyUpToLocalTextMs_ = 0;
    lastReadyToPasteMs_ = 0;
    lastLevel_ = -160;
    pressedAt_ = environment_.clock->now();
    phase_ = Phase::holding;
    publish(lock, DictationState::Listening{-160, false});

    capturedDestination_.reset();
    const std::int64_t generation = ++destinationGeneration_;
    retire(lock, std::move(destinationTask_));
    destinationTask_ = platform::Task::start(
        [this, generation, cleanup](std::stop_token stop) { readDestination(generation, cleanup, stop); });
    if (cleanup) {
        helpers_.run([cloud = environment_.cloud, stop = shutdown_.get_token()] { cloud->warm(stop); });
    }
    auto stream = std::make_shared<AudioEventStream>(std::move(microphone->stream));
    retire(lock, std::move(captureTask_));
    captureTask_ = platform::Task::start([this, stream, generation](std::stop_token stop) {
        DictationCaptureCut(*this).consume(*stream, generation, stop);
    });
}

void DictationController::readDestination(std::int64_t generation, bool cleanup, std::stop_token stop) {
    const Destination destination = DestinationReader::capture(environment_.destination);
    {
        Lock lock(mutex_);
        if (destinationGeneration_ == generation) {
            capturedDestination_ = destination;
        }
    }
    if (destination.focus == Destination::Focus::noTextField || !cleanup || stop.stop_requested()) {
        return;
    }
    const platform::Clock::TimePoint start = environment_.clock->now();
    std::optional<std::string> text =
        DestinationReader::windowText(destination.domain, environment_.destination);
    windowTextCaptured(std::move(text), milliseconds(environment_.clock->now() - start), generation);
}

void DictationController::transcribeCaptured(platform::Clock::TimePoint keyUp) {
    std::vector<float> samples;
    bool interrupted = false;
    {
        Lock lock(mutex_);
        publish(lock, DictationState::Transcribing{WorkStage::speech});
        samples = samples_;
        samples_.clear();
        logger_.info("transcribing {} samples", pub(samples.size()));
        interrupted = captureInterrupted_;
        const auto abandon = [&](const char* message) {
            ++destinationGeneration_;
            if (destinationTask_) {
                destinationTask_->cancel();
            }
            retire(lock, std::move(destinationTask_));
            capturedDestination_.reset();
            if (message) {
                publish(lock, DictationState::Failed{message});
                scheduleReset(lock, 3s);
                phase_ = Phase::idle;
            }
        };
        if (interrupted) {
            abandon(samples.empty() ? "Microphone stopped. Try dictating again." : nullptr);
            if (samples.empty()) {
                return;
            }
        } else {
            const float peak = CaptureLevel::peakWindowDB(samples);
            if (peak < -50.0) {
                logger_.notice("discarded: too quiet peakDb={}", pub(static_cast<std::int64_t>(peak)));
                abandon(nothingHeard);
                return;
            }
        }
    }

    const auto fail = [&](const std::exception_ptr& error) {
        logger_.error("transcribe failed: {}", pub(describe(error)));
        Lock lock(mutex_);
        publish(lock,
                DictationState::Failed{
                    interrupted ? "Microphone stopped. Couldn't transcribe the words. Try dictating again."
                                : "Transcription failed"});
        scheduleReset(lock, 3s);
        phase_ = Phase::idle;
    };
    const auto end = [&](const std::string& message) {
        Lock lock(mutex_);
        publish(lock, DictationState::Failed{message});
        scheduleReset(lock, 3s);
        phase_ = Phase::idle;
    };

    std::string rawText;
    try {
        rawText = platform::trimmingWhitespace(
            environment_.speech->transcribe(samples, SpeechEngine::Priority::interactive).text);
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    const std::int64_t durationMs = dictationDurationMs(samples.size());

    // An interrupted dictation is saved, not delivered.
    if (interrupted) {
        if (rawText.empty()) {
            end("Microphone stopped. No words recovered. Try dictating again.");
            return;
        }
        Dictation record;
        record.id = platform::UUID::random();
        record.createdAt = platform::Date::now();
        record.rawText = rawText;
        record.durationMs = durationMs;
        record.interrupted = true;
        record.cleanup = CleanupOutcome::notAttempted;
        std::string message = "Microphone stopped. Words saved in Dictations.";
        try {
            environment_.store->insert(record);
        } catch (...) {
            logger_.error("interrupted dictation insert failed: {}", pub(describe(std::current_exception())));
            message = "Microphone stopped. Couldn't save the words. Try dictating again.";
        }
        end(message);
        return;
    }

    std::string text = Fillers::strip(rawText);
    std::vector<VocabularyEntry> entries;
    try {
        entries = environment_.store->vocabulary();
    } catch (...) {
        // Counts as no vocabulary.
    }
    if (!entries.empty()) {
        text = Vocabulary::apply(text, entries, *environment_.spellChecker);
    }
    const platform::Clock::TimePoint localReady = environment_.clock->now();
    {
        Lock lock(mutex_);
        lastKeyUpToLocalTextMs_ = milliseconds(localReady - keyUp);
    }

    CleanupOutcome outcome = CleanupOutcome::notAttempted;
    std::optional<std::string> caption;
    std::optional<std::int64_t> cleanupMs;
    std::optional<std::int64_t> serverMs;
    std::optional<std::int64_t> upstreamMs;
    if (cleanupEnabled()) {
        DictationCloudCleanup::Destination about;
        platform::Clock::TimePoint cleanupStart;
        {
            Lock lock(mutex_);
            publish(lock, DictationState::Transcribing{WorkStage::enhancing});
            cleanupStart = environment_.clock->now();
            if (capturedDestination_) {
                about = {capturedDestination_->bundleID, capturedDestination_->domain,
                         capturedDestination_->windowText};
            }
        }
        DictationCloudCleanup::Result cleaned = DictationCloudCleanup::run(
            *environment_.cloud, std::move(text), about, entries, localReady, shutdown_.get_token());
        text = std::move(cleaned.text);
        outcome = cleaned.outcome;
        caption = std::move(cleaned.caption);
        serverMs = cleaned.serverMs;
        upstreamMs = cleaned.upstreamMs;
        cleanupMs = milliseconds(environment_.clock->now() - cleanupStart);
    }

    std::optional<Destination> destination;
    {
        Lock lock(mutex_);
        destination = std::exchange(capturedDestination_, std::nullopt);
        // The reader may still be busy; it is not cancelled, only no longer waited for.
        retire(lock, std::move(destinationTask_));
    }
    text = DestinationRules::apply(std::move(text), destination);
    const bool copyOnly = destination && destination->focus == Destination::Focus::noTextField;
    if (text.empty()) {
        logger_.notice("discarded: no words");
        end(nothingHeard);
        return;
    }

    const DictationPaste paster(environment_.paster, environment_.destination,
                                [this](std::function<void()> job) { runOnMain(std::move(job)); });
    DictationPaste::Outcome pasted;
    try {
        pasted = paster.paste(text, copyOnly, destination);
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    const platform::Clock::TimePoint delivered = environment_.clock->now();
    try {
        paster.confirm(pasted, text, destination, shutdown_.get_token());
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    const std::optional<std::string>& frontmost = pasted.frontmost;
    const bool copied = pasted.copied;

    Dictation record;
    {
        Lock lock(mutex_);
        lastKeyUpToPasteMs_ = milliseconds(delivered - keyUp);
        lastReadyToPasteMs_ = milliseconds(delivered - localReady);
        const auto chars = static_cast<std::int64_t>(platform::graphemeCount(text));
        logger_.notice("pasted {} chars latencyMs={} cleanup={} cleanupMs={} copied={}", pub(chars),
                       pub(lastKeyUpToPasteMs_), pub(std::string(outcome.rawValue())),
                       pub(cleanupMs.value_or(-1)), pub(copied));
        lastPastedText_ = text;
        lastCleanup_ = outcome;
        lastCleanupMs_ = cleanupMs;
        if (copied) {
            publish(lock, DictationState::Copied{chars});
        } else {
            publish(lock, DictationState::Pasted{chars, caption});
        }
        scheduleReset(lock, copied || caption ? 1500ms : 500ms);
        record.localMs = lastKeyUpToLocalTextMs_;
        record.pasteMs = lastKeyUpToPasteMs_;
    }
    record.id = platform::UUID::random();
    record.createdAt = platform::Date::now();
    record.rawText = rawText;
    record.cleanText = text;
    record.durationMs = durationMs;
    record.targetBundleID = frontmost;
    record.cleanup = outcome;
    record.cleanupMs = cleanupMs;
    record.serverMs = serverMs;
    record.upstreamMs = upstreamMs;
    try {
        environment_.store->insert(record);
    } catch (...) {
        logger_.error("dictation insert failed: {}", pub(describe(std::current_exception())));
    }
    Lock lock(mutex_);
    phase_ = Phase::idle;
}

void DictationController::windowTextCaptured(std::optional<std::string> text, std::int64_t ms,
                                             std::int64_t generation) {
    Lock lock(mutex_);
    if (generation != destinationGeneration_ || !capturedDestination_) {
        return;
    }
    const std::size_t units = text ? platform::utf16Length(*text) : 0;
    capturedDestination_->windowText = std::move(text);
    logger_.notice("window text {} chars in {} ms", pub(units), pub(ms));
}

bool DictationController::discard(bool offerUndo) {
    {
        Lock lock(mutex_);
        if (phase_ != Phase::holding && phase_ != Phase::handsFree) {
            return false;
        }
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
        ++destinationGeneration_;
    }
    if (destinationTask_) {
        destinationTask_->cancel();
    }
    retire(lock, std::move(destinationTask_));
    std::optional<Destination> destination = std::exchange(capturedDestination_, std::nullopt);
    std::optional<std::size_t> kept;
    if (offerUndo && samples_.size() > undoableSampleCount) {
        undoable_ = Undoable{samples_, std::move(destination), captureInterrupted_};
        kept = samples_.size();
    }
    samples_.clear();
    phase_ = Phase::idle;
    if (kept) {
        logger_.notice("cancelled {} samples; undo offered", pub(*kept));
        publish(lock, DictationState::Cancelled{});
        scheduleReset(lock, 5s);
    } else {
        publish(lock, DictationState::Idle{});
    }
    return true;
}

void DictationController::undoCancel() {
    platform::Clock::TimePoint keyUp;
    {
        Lock lock(mutex_);
        if (phase_ != Phase::idle || !currentState_.get<DictationState::Cancelled>() || !undoable_) {
            return;
        }
        Undoable record = std::move(*undoable_);
        undoable_.reset();
        if (resetTask_) {
            resetTask_->cancel();
            retire(lock, std::move(resetTask_));
        }
        logger_.info("undo");
        phase_ = Phase::working;
        samples_ = std::move(record.samples);
        capturedDestination_ = std::move(record.destination);
        captureInterrupted_ = record.interrupted;
        lastPastedText_.reset();
        lastCleanup_.reset();
        lastCleanupMs_.reset();
        lastKeyUpToPasteMs_ = 0;
        lastKeyUpToLocalTextMs_ = 0;
        lastReadyToPasteMs_ = 0;
        keyUp = environment_.clock->now();
    }
    // The delivery needs the main queue, which the caller (the indicator) may be serving.
    helpers_.run([this, keyUp] { transcribeCaptured(keyUp); });
}

std::optional<std::string> DictationController::secureInputFailure() {
    if (!environment_.secureInput->isEnabled()) {
        return std::nullopt;
    }
    const std::optional<Shortcut> toggle =
        Shortcuts::shortcut(Shortcuts::Slot::toggle, *environment_.defaults);
    const std::optional<Shortcut> hold = Shortcuts::shortcut(Shortcuts::Slot::hold, *environment_.defaults);
    if (!toggle || !hold || !hold->isModifierKey()) {
        return std::nullopt;
    }
    const platform::ModifierKey* key = platform::modifierKey(hold->keyCode());
    // Only then can the toggle chord, its other key swallowed by secure input, arrive as a tap of the
    // hold key.
    if (!key || (toggle->modifiers() & key->flag) != key->flag) {
        return std::nullopt;
    }
    return SecureInput::message(environment_.secureInputHolder(), toggle->text(), hold->text());
}

} // namespace tamsel
