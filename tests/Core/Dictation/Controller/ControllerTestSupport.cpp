/*
 * Runs a dictation controller on fakes and lets a test follow it one publication at a time. Keys
 * typed on the tap and audio delivered by the microphone go in; the transcribed text goes through
 * the gated records to the store, and a paste chord makes the focused field read the clipboard.
 * The fakes guard their state with mutexes, so the test and the controller's threads can both use
 * them. Substitutes go in before start(), which builds the environment and subscribes; next() then
 * consumes publications in order, also for the helpers that wait for a state. Dictation time moves
 * on a manual clock, while waits for results run in real time.
 */
#include "tests/Core/Dictation/Controller/ControllerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stop_token>
#include <thread>

#include "Core/Cloud/Client/TamselAPI.h"
#include "Core/Cloud/CloudSwitches.h"
#include "Platform/Input/Pasteboard.h"
#include "Platform/Text/SpellChecker.h"
#include "Platform/Text/Utf16.h"
#include "tests/Core/Cloud/CloudClientTestSupport.h"
#include "tests/Core/Dictation/Shortcuts/ShortcutTestKeys.h"

namespace tamsel {

// Has to stay in the namespace of DictationState: GoogleTest finds PrintTo by argument-dependent
// lookup.
void PrintTo(const DictationState& state, std::ostream* out) {
    *out << state.description();
}

} // namespace tamsel

namespace tamsel::testing {

using namespace std::chrono_literals;

namespace {

// How long the rig waits for what it expects: generous, since a busy CI machine can stall a thread for
// seconds; a passing test never waits it out.
constexpr auto expectedWithin = 30s;

} // namespace

// ---- FakeDictationMicrophone ----------------------------------------------------------------

Microphone::State FakeDictationMicrophone::state() {
    std::lock_guard lock(mutex_);
    return ownSession_ || meeting_ ? Microphone::State::running(false) : Microphone::State::idle();
}

// The attempt is counted before anything can throw, so starts() includes refused ones. A set
// refusal wins over the check for a running session, and a meeting blocks a new session just as an
// own one does.
Microphone::SessionStart FakeDictationMicrophone::startSession(bool) {
    std::lock_guard lock(mutex_);
    ++starts_;
    if (startError_) {
        std::rethrow_exception(startError_);
    }
    if (ownSession_ || meeting_) {
        throw MicrophoneStartError::alreadyRunning();
    }
    auto [stream, continuation] = AudioEventStream::makeStream();
    ownSession_ = platform::UUID::random();
    own_ = continuation;
    return {*ownSession_, std::move(stream)};
}

// Joins whichever session runs, own or meeting. The writing end stays in joined_ for the rest of
// the fake's life, so several joined streams receive the same events.
AudioEventStream FakeDictationMicrophone::attach() {
    std::lock_guard lock(mutex_);
    ++attaches_;
    if (!ownSession_ && !meeting_) {
        throw MicrophoneStartError::notRunning();
    }
    auto [stream, continuation] = AudioEventStream::makeStream();
    joined_.push_back(continuation);
    return std::move(stream);
}

void FakeDictationMicrophone::stop(const platform::UUID& sessionID) {
    std::lock_guard lock(mutex_);
    // An empty ownSession_ compares unequal to any id, so a late or repeated stop, or one during a
    // meeting alone, changes nothing and is not counted. Joined streams and the meeting go on.
    if (ownSession_ != sessionID) {
        return;
    }
    ++stops_;
    own_->finish();
    own_.reset();
    ownSession_.reset();
}

void FakeDictationMicrophone::startMeeting() {
    std::lock_guard lock(mutex_);
    meeting_ = true;
}

void FakeDictationMicrophone::deliver(const AudioEvent& event) {
    std::lock_guard lock(mutex_);
    if (own_) {
        own_->yield(event);
    }
    for (const auto& continuation : joined_) {
        continuation.yield(event);
    }
}

// Ends the streams but keeps the session: state() still says running, and a later stop() with the
// same id still matches and counts.
void FakeDictationMicrophone::fail(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    if (own_) {
        own_->finish(error);
    }
    for (const auto& continuation : joined_) {
        continuation.finish(error);
    }
}

// Stays in force for later starts too; a null pointer lets them through again.
void FakeDictationMicrophone::refuseStart(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    startError_ = std::move(error);
}

int FakeDictationMicrophone::starts() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

int FakeDictationMicrophone::attaches() const {
    std::lock_guard lock(mutex_);
    return attaches_;
}

int FakeDictationMicrophone::stops() const {
    std::lock_guard lock(mutex_);
    return stops_;
}

bool FakeDictationMicrophone::meetingRunning() const {
    std::lock_guard lock(mutex_);
    return meeting_;
}

// ---- ScriptedSpeechEngine -------------------------------------------------------------------

ScriptedSpeechEngine::ScriptedSpeechEngine()
    : SpeechEngine(SpeechInference([](const std::vector<float>&) { return Transcription{}; })) {}

platform::AsyncStream<SpeechReadiness> ScriptedSpeechEngine::readiness() {
    auto [stream, continuation] = platform::AsyncStream<SpeechReadiness>::makeStream();
    std::lock_guard lock(mutex_);
    // The current readiness goes in before the continuation is registered, both under the lock, so
    // a subscriber sees it first and cannot miss a change made in between.
    continuation.yield(readiness_);
    continuations_.push_back(continuation);
    return std::move(stream);
}

void ScriptedSpeechEngine::ensureReady() {
    std::lock_guard lock(mutex_);
    ++ensureReadyCalls_;
}

// Counts the call and notes its length before a set failure is thrown, so a test can check both
// for a failed transcription as well. The answer and the failure persist until they are replaced.
Transcription ScriptedSpeechEngine::transcribe(std::vector<float> samples, SpeechPriority) {
    std::lock_guard lock(mutex_);
    ++transcriptions_;
    lastSampleCount_ = samples.size();
    if (failure_) {
        std::rethrow_exception(failure_);
    }
    return Transcription{text_, {}};
}

void ScriptedSpeechEngine::setReadiness(SpeechReadiness readiness) {
    std::lock_guard lock(mutex_);
    readiness_ = readiness;
    for (const auto& continuation : continuations_) {
        continuation.yield(readiness);
    }
}

void ScriptedSpeechEngine::answer(std::string text) {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
}

void ScriptedSpeechEngine::fail(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(error);
}

int ScriptedSpeechEngine::ensureReadyCalls() const {
    std::lock_guard lock(mutex_);
    return ensureReadyCalls_;
}

int ScriptedSpeechEngine::transcriptions() const {
    std::lock_guard lock(mutex_);
    return transcriptions_;
}

std::size_t ScriptedSpeechEngine::lastSampleCount() const {
    std::lock_guard lock(mutex_);
    return lastSampleCount_;
}

// ---- GatedRecords ---------------------------------------------------------------------------

GatedRecords::GatedRecords(std::shared_ptr<const Store> store)
    : store_(DictationRecords::of(std::move(store))) {}

// Passes the gate first and writes to the real store after. The hold comes before the failure
// check, so a test can hold a write, call failWrites() and then release it to make that same write
// throw.
void GatedRecords::insert(const Dictation& dictation) {
    {
        std::unique_lock lock(mutex_);
        waiting_ = true;
        changed_.notify_all();
        // With no hold the predicate is true at once and the mutex is never let go, so waiting_
        // goes back to false unseen. waitForHeldWrite() can therefore observe it set only while a
        // write is really held.
        changed_.wait(lock, [this] { return !hold_; });
        waiting_ = false;
        if (fail_) {
            throw platform::Error("disk I/O error");
        }
    }
    // Outside the lock, so a slow store does not block the test's calls to the gate.
    store_->insert(dictation);
}

std::vector<VocabularyEntry> GatedRecords::vocabulary() {
    return store_->vocabulary();
}

void GatedRecords::holdWrites() {
    std::lock_guard lock(mutex_);
    hold_ = true;
}

void GatedRecords::releaseWrites() {
    std::lock_guard lock(mutex_);
    hold_ = false;
    changed_.notify_all();
}

void GatedRecords::failWrites() {
    std::lock_guard lock(mutex_);
    fail_ = true;
}

bool GatedRecords::waitForHeldWrite(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return waiting_; });
}

// ---- ControllerRig --------------------------------------------------------------------------

ControllerRig::ControllerRig()
    : store(std::make_shared<const Store>(directory.path())), records(std::make_shared<GatedRecords>(store)) {
    // The focused field takes the paste chord as an editor does: the clipboard's text goes in at the end.
    keyboard->setReceiver([this](const platform::KeysymChord&) {
        // A busy field drops the chord here and the test calls takePaste() later; a field that
        // ignores pastes, or no field at all, leaves the clipboard unread.
        if (field && !fieldIgnoresPaste && !fieldBusy) {
            takePaste();
        }
    });
    setCleanup(false);
    focusApplication("com.example.editor");
}

ControllerRig::~ControllerRig() {
    // The gate opens first, since a write still held would otherwise have nothing to wake it. The
    // controller then goes while what its environment points into, such as the defaults and
    // hostNow, is still alive.
    records->releaseWrites();
    controller.reset();
}

// Evaluated once, in start(): replacing engine, liveMicrophone or pasterClock afterwards does not
// reach the running controller.
DictationController::Environment ControllerRig::environment() {
    DictationController::Environment environment;
    environment.speech = engine ? engine : std::shared_ptr<SpeechEngine>(speech);
    environment.store = records;
    environment.cloud = std::make_shared<const TamselAPI>(cloudClientOf(cloudService, credential, clock));
    environment.microphone =
        liveMicrophone ? liveMicrophone : std::shared_ptr<DictationMicrophone>(microphone);
    environment.makeHotkey = [this] { return std::make_unique<Hotkey>(tap, trust, defaults); };
    // Unless the test puts in a clock, the paster runs on system time, so advancing the rig's
    // manual clock does not move its waits.
    environment.paster = Paster::Services{pasteboard, keyboard, reader.applications,
                                          pasterClock ? pasterClock : platform::SystemClock::shared()};
    environment.destination = reader.services();
    environment.secureInput = reader.secureInput;
    environment.secureInputHolder = [] { return SecureInput::Holder::app("Vaultkeeper"); };
    environment.defaults = &defaults;
    environment.clock = clock;
    // Reads hostNow at the time of the call, so a test can set the host time of a release in the
    // middle of a dictation.
    environment.hostTime = [this] { return hostNow.load(); };
    environment.spellChecker = &platform::SpellChecker::system();
    return environment;
}

void ControllerRig::start(bool waitForReady, bool hotkey) {
    controller = std::make_unique<DictationController>(environment());
    // Subscribes before the controller starts, so that nothing it publishes on starting is missed.
    states = controller->state();
    // Every subscriber starts with the current state.
    ASSERT_EQ(next(), (DictationController::Publication{0, DictationState::Idle{}}));
    if (hotkey) {
        controller->start();
    } else {
        controller->serve();
    }
    if (!waitForReady) {
        return;
    }
    const auto until = std::chrono::steady_clock::now() + expectedWithin;
    // Polls the controller instead of reading the stream, which leaves later publications for the
    // test to consume.
    while (!controller->speechReadiness().get<SpeechReadiness::Ready>() &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(controller->speechReadiness().get<SpeechReadiness::Ready>());
}

// Needs start() to have run, as states is empty before it. A timer thread bounds the wait by
// requesting a stop on the token that the stream waits with; a publication that arrives in time
// ends the timer early.
std::optional<DictationController::Publication> ControllerRig::next() {
    std::stop_source timeout;
    std::jthread timer([&timeout](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        // Nothing notifies this condition, so the wait ends by timeout or by the thread's own
        // stop. It returns false for both, and the second test tells them apart. On return from
        // next(), the jthread's destructor requests the stop and joins, which wakes the timer at
        // once.
        if (!never.wait_for(lock, stop, expectedWithin, [] { return false; }) && !stop.stop_requested()) {
            timeout.request_stop();
        }
    });
    std::optional<DictationController::Publication> publication = states->next(timeout.get_token());
    EXPECT_TRUE(publication) << "no publication within " << expectedWithin.count() << " s";
    return publication;
}

std::optional<DictationState> ControllerRig::nextState() {
    std::optional<DictationController::Publication> publication = next();
    return publication ? std::optional(publication->state) : std::nullopt;
}

void ControllerRig::holdDown() {
    tap->press(keys::rightCtrl);
}

void ControllerRig::holdUp() {
    tap->release(keys::rightCtrl);
}

// Space goes down last, with both modifiers already held, and the keys come up in reverse order.
void ControllerRig::toggle() {
    tap->press(keys::leftCtrl);
    tap->press(keys::leftAlt);
    tap->press(keys::space);
    tap->release(keys::space);
    tap->release(keys::leftAlt);
    tap->release(keys::leftCtrl);
}

void ControllerRig::escape() {
    tap->press(keys::escape);
    tap->release(keys::escape);
}

void ControllerRig::speak(std::size_t count, float amplitude, bool expectLevel) {
    AudioChunk chunk;
    chunk.samples.assign(count, amplitude);
    chunk.hostTime = hostNow.load();
    microphone->deliver(AudioEvent::chunk(std::move(chunk)));
    // The wait takes one publication off the stream. For audio that brings no new level, pass
    // false, or this would take some other state or time out.
    if (expectLevel) {
        const std::optional<DictationState> state = nextState();
        ASSERT_TRUE(state && state->get<DictationState::Listening>()) << (state ? state->description() : "");
    }
}

// Leaves the states after the release for the caller to read. The two arguments are independent:
// dictate(0.5) moves the clock by 500 ms yet delivers the default 16000 samples.
void ControllerRig::dictate(double seconds, std::size_t samples) {
    holdDown();
    ASSERT_EQ(nextState(), DictationState(DictationState::Listening{-160, false}));
    if (samples > 0) {
        speak(samples);
    }
    clock->advance(
        std::chrono::duration_cast<platform::Clock::Duration>(std::chrono::duration<double>(seconds)));
    holdUp();
}

void ControllerRig::hearWhileHeld(const std::vector<float>& utterance) {
    holdDown();
    // Past what the dictation before may still publish: its late states are not this one's listening, and
    // the clock must not move on before the press is taken.
    std::optional<DictationState> state;
    // Also stops when nextState() gives nothing, so a controller that never listens fails the test
    // instead of looping forever.
    while ((state = nextState()) && !state->get<DictationState::Listening>()) {
    }
    AudioChunk chunk;
    chunk.samples = utterance;
    chunk.hostTime = hostNow.load();
    microphone->deliver(AudioEvent::chunk(std::move(chunk)));
    // Takes the publication of the chunk's level, so the caller's next read starts after it.
    nextState();
    // Samples count at 16 kHz: 24000 of them move the clock by 1.5 s.
    clock->advance(std::chrono::duration_cast<platform::Clock::Duration>(
        std::chrono::duration<double>(static_cast<double>(utterance.size()) / 16000)));
}

void ControllerRig::setCleanup(bool enabled) {
    CloudSwitches::set(CloudSwitches::cleanupKey, enabled, defaults);
}

void ControllerRig::passTime(platform::Clock::Duration duration) {
    // Without this wait, time could move on before the controller has begun to sleep, and a sleep
    // begun afterwards would count from the later time.
    ASSERT_TRUE(clock->waitForSleeperDue(duration));
    clock->advance(duration);
}

std::vector<Dictation> ControllerRig::rows() const {
    // Reads at most 100 rows, which also limits the count that waitForRows() can wait for.
    return store->recentDictations(100, std::nullopt);
}

std::shared_ptr<platform::FakeAccessibleElement> ControllerRig::focusApplication(const std::string& bundleID,
                                                                                 bool textField) {
    // The pid is raised before use, so the constructor's application has 52001 and the next one
    // 52002, even for the same bundle. Without a text field, the field of the previous application
    // is dropped as well.
    auto application = reader.frontmost(bundleID, ++nextPid_);
    field = textField ? focusedField(*application, "", 0) : nullptr;
    return application;
}

void ControllerRig::waitForDestinationRead() {
    const auto readsLogged = [this] {
        const std::vector<std::string> messages = log.messages();
        return std::count_if(messages.begin(), messages.end(), [](const std::string& message) {
            return message.starts_with("destination read in ");
        });
    };
    // The log keeps the lines of earlier dictations, so the target grows by one with each call.
    // Call it once for each dictation that reads a destination: if the first of two was skipped, a
    // call during the second would be satisfied by the first one's line.
    ++destinationReads_;
    const auto until = std::chrono::steady_clock::now() + expectedWithin;
    while (readsLogged() < destinationReads_ && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_GE(readsLogged(), destinationReads_);
}

void ControllerRig::waitForRows(std::size_t count) {
    const auto until = std::chrono::steady_clock::now() + expectedWithin;
    while (rows().size() < count && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(1ms);
    }
    // An exact match, so a surplus row fails the test as a missing one does.
    ASSERT_EQ(rows().size(), count);
    // The phase goes back to idle right after the write.
    std::this_thread::sleep_for(30ms);
}

void ControllerRig::takePaste() {
    std::optional<std::string> pasted;
    // Takes the clipboard before looking at the field, so a field that shows nothing has still
    // read it. The first plain text found wins; other types and later texts are ignored.
    for (const platform::PasteboardItem& item : pasteboard->take()) {
        for (const auto& [type, data] : item.types) {
            if (type == platform::Pasteboard::plainTextType && !pasted) {
                pasted = data;
            }
        }
    }
    // An empty clipboard, or one without plain text, leaves the field's text and selection as they
    // were.
    if (field && pasted && fieldShowsPaste) {
        // Losing 3 bytes of "Hello world." appends "lo world."; losing 20 is capped at its 12
        // bytes and appends nothing, where substr would throw for a start past the end.
        field->text =
            field->text.value_or("") + pasted->substr(std::min(fieldLosesFirstBytes.load(), pasted->size()));
        // An empty selection at the end, as a caret after typing. Its position counts UTF-16
        // units, not bytes: "é" takes two bytes in UTF-8 but moves the caret by one.
        field->selection =
            platform::AccessibleTextRange{static_cast<std::int64_t>(platform::utf16Length(*field->text)), 0};
    }
}

// Goes by the order of items and of the types within them; a clipboard with other types alone
// gives nothing.
std::optional<std::string> clipboardText(platform::FakePasteboard& pasteboard) {
    for (const platform::PasteboardItem& item : pasteboard.items()) {
        for (const auto& [type, data] : item.types) {
            if (type == platform::Pasteboard::plainTextType) {
                return data;
            }
        }
    }
    return std::nullopt;
}

} // namespace tamsel::testing
