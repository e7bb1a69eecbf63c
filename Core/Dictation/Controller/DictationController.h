#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include "Audio/Capture/AudioEvent.h"
#include "Audio/Capture/HostTimebase.h"
#include "Core/Dictation/Controller/DictationMicrophone.h"
#include "Core/Dictation/Controller/DictationPublisher.h"
#include "Core/Dictation/Controller/DictationRecords.h"
#include "Core/Dictation/Delivery/Paster.h"
#include "Core/Dictation/Delivery/SecureInput.h"
#include "Core/Dictation/Destination/Destination.h"
#include "Core/Dictation/Destination/DestinationReader.h"
#include "Core/Dictation/DictationState.h"
#include "Core/Dictation/Shortcuts/Hotkey.h"
#include "Core/Model/CleanupOutcome.h"
#include "Core/Speech/SpeechEngine.h"
#include "Platform/Concurrency/AsyncStream.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/HelperThreads.h"
#include "Platform/Concurrency/SerialQueue.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/Input/DictationCommand.h"
#include "Platform/Log/Logger.h"

namespace platform {
class SecureEventInput;
class SpellChecker;
class UserDefaults;
} // namespace platform

namespace tamsel {

class TamselAPI;

// Drives one dictation at a time from the global shortcut to the pasted text: listens while the hold
// shortcut is down (or hands-free until the next press), recognizes the speech on the device, cleans
// it up, pastes or copies it into the application that had the focus, stores it, and publishes what
// the indicator shows.
//
// Public operations are thread-safe. State lives under one mutex that is never held while waiting or
// calling another service; each compound action checks the phase and moves it to `working` before its
// first wait, and work started for an earlier dictation is recognised by its generation and dropped.
// The shortcut loop, the capture, the destination read and the reset timer run on threads of their
// own; the words go in turn on the deliveries' thread (Paster::inTurn), never on the main queue.
class DictationController {
public:
    using Publication = DictationPublisher::Publication;
    using Evidence = DictationPublisher::Evidence;

    // What the controller works with.
    struct Environment {
        std::shared_ptr<SpeechEngine> speech;
        std::shared_ptr<DictationRecords> store;
        std::shared_ptr<const TamselAPI> cloud;
        std::shared_ptr<DictationMicrophone> microphone;
        // Makes the shortcut tap when the controller starts.
        std::function<std::unique_ptr<Hotkey>()> makeHotkey;
        Paster::Services paster;
        DestinationReader::Services destination;
        std::shared_ptr<platform::SecureEventInput> secureInput;
        std::function<SecureInput::Holder()> secureInputHolder;
        // The cleanup switch and the shortcuts.
        platform::UserDefaults* defaults = nullptr;
        // The continuous clock: publications, durations and resets.
        std::shared_ptr<platform::Clock> clock;
        // Continuous host time, the time base of the audio chunks' capture runs.
        std::function<std::uint64_t()> hostTime;
        HostTimebase timebase = HostTimebase::host();
        const platform::SpellChecker* spellChecker = nullptr;

        // The process's own: the shared engine and microphone, the installed desktop services and tap,
        // standard defaults, the continuous clocks and the system spell checker.
        static Environment installed(std::shared_ptr<SpeechEngine> speech,
                                     std::shared_ptr<DictationRecords> store,
                                     std::shared_ptr<const TamselAPI> cloud,
                                     std::function<std::unique_ptr<Hotkey>()> makeHotkey);
    };

    // Nothing starts.
    explicit DictationController(Environment environment);
    // Stops serving, ends every task it started and finishes the subscribers' streams.
    ~DictationController();
    DictationController(const DictationController&) = delete;
    DictationController& operator=(const DictationController&) = delete;

    // Follows the speech engine's readiness and prepares the microphone, so that commands are served; once
    // only, and start() does it too.
    void serve();
    // Serves, installs the shortcut tap, then serves its events on a thread of its own until the tap's
    // stream ends. Throws the tap's PermissionRequired(accessibility); no shortcut is served then, though
    // commands still are.
    void start();
    // A command from outside the app (`tamsel dictation`), whether or not the shortcut tap is installed:
    // toggle as the toggle shortcut; start as the hold shortcut's press (nothing while listening); stop as
    // its release, or hands-free as the finishing press. Returns at once: commands run in order on a
    // thread of their own.
    void perform(platform::DictationCommand command);
    // Checks and repairs the tap once it is installed.
    void verifyHotkey();
    // The indicator's hands-free buttons; nothing unless hands-free.
    void press(HandsFreeAction action);
    // Delivers the last cancelled dictation while its undo is on offer; otherwise nothing.
    void undoCancel();
    // The menu-bar item copied the last dictation: shown while nothing else is.
    void announceCopied(std::int64_t chars);

    // A new subscriber's stream: the current state with its number first, then every publication.
    platform::AsyncStream<Publication> state();
    Evidence indicatorEvidence() const;
    // The speech engine's readiness as the controller last observed it.
    SpeechReadiness speechReadiness() const;

    std::optional<std::string> lastPastedText() const;
    std::optional<CleanupOutcome> lastCleanup() const;
    std::optional<std::int64_t> lastCleanupMs() const;
    std::int64_t lastKeyUpToPasteMs() const;
    std::int64_t lastKeyUpToLocalTextMs() const;
    std::int64_t lastReadyToPasteMs() const;

private:
    // The start, the capture side and the delivery work on the dictation under this class's lock.
    friend class DictationListenStart;
    friend class DictationCaptureCut;
    friend class DictationDelivery;

    enum class Phase { idle, holding, handsFree, working };

    // The cut-off of a microphone stream the dictation joined: listening, released (audio up to the
    // release still arriving), or past the release.
    struct Collecting {
        std::optional<AudioChunk> last;
    };
    struct Releasing {
        std::uint64_t hostTime = 0;
    };
    struct Finished {};
    using SharedTail = std::variant<Collecting, Releasing, Finished>;

    struct Undoable {
        std::vector<float> samples;
        std::optional<Destination> destination;
        bool interrupted = false;
    };

    using TaskHandle = std::shared_ptr<platform::Task>;
    using Lock = std::unique_lock<std::mutex>;

    // The shortcut loop and its events.
    void handle(Hotkey::Event event);
    void finish();
    void discardWithUndo(Hotkey::Event event);
    void releaseHold();
    void enterHandsFree(const Lock& lock);
    // Publishes Idle after `after`, unless by then something newer happened or the controller was still
    // working at that moment (then finishWork() publishes it once the work ends).
    void scheduleReset(const Lock& lock, platform::Clock::Duration after);
    // The phase goes back to idle now; a reset due before this moment stays dropped.
    void becomeIdle(const Lock& lock);
    // The end of work that went on past its published state (a dictation's record being stored): the
    // phase goes back to idle, and a reset that came due meanwhile, and found the work still under way,
    // publishes Idle now rather than leave the finished state shown.
    void finishWork(const Lock& lock);
    void retire(const Lock& lock, TaskHandle task);
    bool cleanupEnabled() const;
    // A new dictation, or an undone one, has no delivery of its own yet.
    void forgetLastDelivery(const Lock& lock);

    // Listening is begun by a DictationListenStart, the capture stream and its cut are a
    // DictationCaptureCut, and transcription, cleanup and delivery are a DictationDelivery.

    // Discard and undo. False when the phase was not a listening one any more.
    bool discard(bool offerUndo);

    std::int64_t milliseconds(platform::Clock::Duration duration) const;

    const Environment environment_;
    const platform::Logger logger_{"com.tamselvoice", "dictation"};

    mutable std::mutex mutex_;
    std::unique_ptr<Hotkey> hotkey_;
    Phase phase_ = Phase::idle;
    // When the phase last went back to idle, on the injected clock.
    platform::Clock::TimePoint idleSince_{};
    std::optional<platform::Clock::TimePoint> pressedAt_;
    std::vector<float> samples_;
    float lastLevel_ = -160;
    TaskHandle captureTask_;
    TaskHandle destinationTask_;
    std::int64_t destinationGeneration_ = 0;
    std::optional<Destination> capturedDestination_;
    std::optional<platform::UUID> microphoneSessionID_;
    bool captureInterrupted_ = false;
    // The microphone said it was interrupted before the dictation had any samples, and has not resumed.
    bool interruptedBeforeSamples_ = false;
    // The first dictation into a browser started before accessibility was on said to restart it.
    bool browserRestartTold_ = false;
    std::optional<SharedTail> sharedTail_;
    TaskHandle resetTask_;
    // When the pending reset is due; none once it has published Idle or none is pending.
    std::optional<platform::Clock::TimePoint> resetDue_;
    std::optional<Undoable> undoable_;
    SpeechReadiness speechReadiness_;
    DictationPublisher publisher_;
    std::optional<std::string> lastPastedText_;
    std::optional<CleanupOutcome> lastCleanup_;
    std::optional<std::int64_t> lastCleanupMs_;
    std::int64_t lastKeyUpToPasteMs_ = 0;
    std::int64_t lastKeyUpToLocalTextMs_ = 0;
    std::int64_t lastReadyToPasteMs_ = 0;
    // Tasks whose handle the dictation let go of, kept so that the controller's end waits for them.
    std::vector<TaskHandle> retiredTasks_;
    // Ends the cloud requests the controller is waiting for when it goes away.
    std::stop_source shutdown_;

    TaskHandle loopTask_;
    TaskHandle readinessTask_;
    std::once_flag served_;
    // The commands, in order; made with the controller and ended first.
    std::unique_ptr<platform::SerialQueue> commands_ = std::make_unique<platform::SerialQueue>();
    // The microphone's preparation, the cloud warm-up and background ensureReady calls.
    platform::HelperThreads helpers_;
};

} // namespace tamsel
