#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Core/Dictation/Controller/DictationController.h"
#include "Core/Store/Store.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Testing/FakeDeliveryServices.h"
#include "Platform/Testing/FakeInputServices.h"
#include "Platform/Testing/FakeKeyTap.h"
#include "Platform/Testing/LogCapture.h"
#include "Platform/Testing/ManualClock.h"
#include "tests/Core/Dictation/Destination/DestinationReaderTestServices.h"
#include "tests/Support/FakeCloudService.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel {

// Failures name the state.
void PrintTo(const DictationState& state, std::ostream* out);

} // namespace tamsel

namespace tamsel::testing {

// A microphone whose sessions and joined streams carry what the test delivers. A "meeting" session
// runs without the controller having opened it.
class FakeDictationMicrophone final : public DictationMicrophone {
public:
    Microphone::State state() override;
    Microphone::SessionStart startSession(bool voiceProcessing) override;
    AudioEventStream attach() override;
    void stop(const platform::UUID& sessionID) override;
    void prepare() override {}

    // A session the dictation did not open, as a meeting's.
    void startMeeting();
    // To the own session's stream and every joined one.
    void deliver(const AudioEvent& event);
    void fail(std::exception_ptr error);
    void refuseStart(std::exception_ptr error);

    int starts() const;
    int attaches() const;
    int stops() const;
    bool meetingRunning() const;

private:
    mutable std::mutex mutex_;
    std::optional<platform::UUID> ownSession_;
    std::optional<AudioEventStream::Continuation> own_;
    std::vector<AudioEventStream::Continuation> joined_;
    bool meeting_ = false;
    std::exception_ptr startError_;
    int starts_ = 0;
    int attaches_ = 0;
    int stops_ = 0;
};

// An engine whose readiness the test sets and whose recognizer answers a given text.
class ScriptedSpeechEngine final : public SpeechEngine {
public:
    ScriptedSpeechEngine();

    platform::AsyncStream<SpeechReadiness> readiness() override;
    void ensureReady() override;
    Transcription transcribe(std::vector<float> samples, SpeechPriority priority) override;

    void setReadiness(SpeechReadiness readiness);
    void answer(std::string text);
    void fail(std::exception_ptr error);

    int ensureReadyCalls() const;
    int transcriptions() const;
    std::size_t lastSampleCount() const;

private:
    mutable std::mutex mutex_;
    SpeechReadiness readiness_ = SpeechReadiness::Ready{};
    std::vector<platform::AsyncStream<SpeechReadiness>::Continuation> continuations_;
    std::string text_ = "Hello world.";
    std::exception_ptr failure_;
    int ensureReadyCalls_ = 0;
    int transcriptions_ = 0;
    std::size_t lastSampleCount_ = 0;
};

// The real store, whose writes the test can hold back or make fail.
class GatedRecords final : public DictationRecords {
public:
    explicit GatedRecords(std::shared_ptr<const Store> store);

    void insert(const Dictation& dictation) override;
    std::vector<VocabularyEntry> vocabulary() override;

    void holdWrites();
    void releaseWrites();
    void failWrites();
    // Waits in real time until a held write has begun.
    bool waitForHeldWrite(std::chrono::milliseconds timeout = std::chrono::seconds(30));

private:
    std::shared_ptr<DictationRecords> store_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool hold_ = false;
    bool waiting_ = false;
    bool fail_ = false;
};

// One controller on fakes: the shortcut tap typed into, a scripted microphone and engine, the real store
// in a temporary folder, the cloud client on a fake service, fake delivery and destination services, a
// manual continuous clock and a main queue that runs jobs at once. Cleanup starts off.
class ControllerRig {
public:
    ControllerRig();
    ~ControllerRig();

    // Starts the controller and waits until it has seen the engine ready; subscribes. Without the hotkey,
    // it only serves commands, as where the desktop gives apps no shortcut.
    void start(bool waitForReady = true, bool hotkey = true);

    // The next publication; fails the test after five seconds.
    std::optional<DictationController::Publication> next();
    std::optional<DictationState> nextState();

    void holdDown();
    void holdUp();
    // The toggle chord, Ctrl+Alt+Space.
    void toggle();
    void escape();
    // A chunk of `count` samples at `amplitude`; waits for its level to be shown unless `expectLevel` is
    // false (the dictation is no longer listening).
    void speak(std::size_t count, float amplitude = 0.1f, bool expectLevel = true);
    // A hold of `seconds` with `samples` samples of speech: listening, the audio, the release.
    void dictate(double seconds, std::size_t samples = 16000);
    // The shortcut held and `utterance` heard, with the clock moved on by its length; the release is the
    // caller's (the real-speech benchmarks time from it).
    void hearWhileHeld(const std::vector<float>& utterance);

    void setCleanup(bool enabled);
    // Waits for a sleeper due within `duration`, then moves time on by it.
    void passTime(platform::Clock::Duration duration);
    std::vector<Dictation> rows() const;

    // Makes a new application frontmost, with a focused text field unless `textField` is false.
    std::shared_ptr<platform::FakeAccessibleElement> focusApplication(const std::string& bundleID,
                                                                      bool textField = true);
    // Waits until the dictation under way has read its destination: the reader runs beside the capture, and
    // a dictation cancelled before it is done goes without one.
    void waitForDestinationRead();
    // Waits until `count` dictations are stored and the controller is back to idle.
    void waitForRows(std::size_t count);
    // The field takes what the clipboard holds, as its paste does.
    void takePaste();

    platform::LogCapture log;
    TemporaryDirectory directory;
    platform::UserDefaults defaults{directory.path() / "defaults.json"};
    std::shared_ptr<const Store> store;
    std::shared_ptr<GatedRecords> records;
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::atomic<std::uint64_t> hostNow{1'000'000'000'000};
    std::shared_ptr<platform::FakeKeyTap> tap = std::make_shared<platform::FakeKeyTap>();
    std::shared_ptr<platform::FakeAccessibilityTrust> trust =
        std::make_shared<platform::FakeAccessibilityTrust>();
    ReaderFakes reader;
    std::shared_ptr<platform::FakePasteboard> pasteboard = std::make_shared<platform::FakePasteboard>();
    std::shared_ptr<platform::FakeSyntheticKeyboard> keyboard =
        std::make_shared<platform::FakeSyntheticKeyboard>();
    // The frontmost application's focused field, which takes what is pasted unless it ignores pastes.
    std::shared_ptr<platform::FakeAccessibleElement> field;
    std::atomic<bool> fieldIgnoresPaste = false;
    // The field misses the first characters of what it is given, as keys sent before the desktop gave it
    // the keyboard are.
    std::atomic<std::size_t> fieldLosesFirstBytes = 0;
    // Busy when the paste chord arrives, the field takes the paste only when the test calls takePaste().
    std::atomic<bool> fieldBusy = false;
    // A terminal whose program reads without echo takes the paste and shows nothing of it.
    std::atomic<bool> fieldShowsPaste = true;
    // The paster's clock; a test may put a manual one in before start().
    std::shared_ptr<platform::Clock> pasterClock;
    std::shared_ptr<FakeDictationMicrophone> microphone = std::make_shared<FakeDictationMicrophone>();
    // The microphone the controller opens when not the scripted one, as a real one on a fake sound server;
    // put in before start().
    std::shared_ptr<DictationMicrophone> liveMicrophone;
    std::shared_ptr<ScriptedSpeechEngine> speech = std::make_shared<ScriptedSpeechEngine>();
    // The engine the controller recognizes with, when not the scripted one; put in before start().
    std::shared_ptr<SpeechEngine> engine;
    FakeCloudService cloudService;
    std::optional<std::string> credential = std::string("controller-test-credential");
    std::unique_ptr<DictationController> controller;
    std::optional<platform::AsyncStream<DictationController::Publication>> states;

private:
    DictationController::Environment environment();

    std::int64_t nextPid_ = 52000;
    // How many destination reads waitForDestinationRead() has waited for.
    std::ptrdiff_t destinationReads_ = 0;
};

// The clipboard's plain text, or nothing.
std::optional<std::string> clipboardText(platform::FakePasteboard& pasteboard);

} // namespace tamsel::testing
