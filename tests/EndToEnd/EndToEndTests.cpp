// The whole app as a person meets it: TamselVoice-e2e (the app with scripted speech models it downloads
// from a loopback hub) on a private X server, session bus and accessibility bus, with an empty data
// folder, the cloud switched off and fixture files for the microphone and the system audio that carry
// scripted speech (tests/EndToEnd/EndToEndScript.h). Keys are typed with XTest; a second application
// (text-field-window) takes dictations. Each step leaves a screenshot "EndToEnd-*.png" in "screenshots"
// beside the test program (or $TAMSEL_SCREENSHOTS).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QImage>

#include "Audio/Files/WavWriter.h"
#include "Core/Meetings/RecordingFailureText.h"
#include "Core/Model/Meeting.h"
#include "Core/Store/Store.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/File.h"
#include "tests/EndToEnd/AccessibleApp.h"
#include "tests/EndToEnd/EndToEndScript.h"
#include "tests/EndToEnd/ShownElements.h"
#include "tests/Support/AccessibilityBus.h"
#include "tests/Support/ChildProcess.h"
#include "tests/Support/PipedProcess.h"
#include "tests/Support/PrivateDesktop.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/PulseAudioServer.h"
#include "tests/Support/PythonToolkits.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/SmallFilesystem.h"
#include "tests/Support/StoreBuilder.h"
#include "tests/Support/TestFiles.h"
#include "tests/Support/WaitUntil.h"
#include "tests/Support/X11Screen.h"

#include <X11/keysym.h>
#include <csignal>
#include <sys/wait.h>

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

void writeFixture(const std::filesystem::path& file, const std::vector<ScriptedUtterance>& speech) {
    WavWriter writer(file);
    writer.append(endtoend::conversation().channel(speech, endtoend::fixtureSeconds));
    writer.finish();
}

class EndToEnd : public AccessibleApp {
protected:
    void SetUp() override {
        AccessibleApp::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        writeFixture(microphoneFixture(), endtoend::youSpeech);
        writeFixture(systemFixture(), endtoend::othersSpeech);
    }

    void TearDown() override {
        if (player_ > 0) {
            stopProcess(player_);
        }
        AccessibleApp::TearDown();
    }

    void launch() {
        std::vector<std::string> environment{"TAMSEL_MIC_FIXTURE=" + microphoneFixture().string()};
        if (soundServer_) {
            environment.push_back("PULSE_SERVER=" + soundServer_->address());
        } else {
            environment.push_back("TAMSEL_SYSTEM_FIXTURE=" + systemFixture().string());
        }
        launchApp(TAMSEL_VOICE_E2E, environment);
    }

    // Recognizer and voice-activity model downloaded from the hub and loaded.
    void waitForSpeech() {
        ASSERT_TRUE(waitUntil([&] { return logHas("vad model ready"); }, 90s))
            << readFile(logFile()) << appErrors();
    }

    // The hold-to-talk shortcut, right Ctrl, held as long as the first utterance lasts and a little.
    // The shortcut held as a person talking holds it: from when the indicator shows that the app listens
    // (which a loaded machine can delay) for as long as the first sentence takes to say.
    void holdToTalk() {
        pressKey(XK_Control_R);
        const bool listening =
            waitUntil([&] { return shownWindow("Tamsel Voice indicator").has_value(); }, 30s);
        std::this_thread::sleep_for(1500ms);
        releaseKey(XK_Control_R);
        EXPECT_TRUE(listening) << "the indicator never showed";
    }

    // The whole screen as EndToEnd-`step`.png, for looking at.
    void screenshot(const std::string& step) { X11Screen::screenshot("EndToEnd-" + step); }

    // The second application: a window whose one line edit has the keyboard focus.
    PipedProcess& openSecondWindow() {
        window_ = std::make_unique<PipedProcess>(
            std::vector<std::string>{builtProgram(TEXT_FIELD_WINDOW).string(), "--class", "second-window"},
            desktopEnvironment());
        EXPECT_EQ(window_->line(30s), "ready");
        return *window_;
    }

    // Waits for the line edit of the second window to hold `text`; its last text when it never does.
    std::string waitForFieldText(const std::string& text) { return waitForWindowText("text: ", text); }

    // A launch on a store with a dictation from before, so that the app opens its main window, not the
    // onboarding, with speech ready; then Ctrl+N in the main window. Returns the recording meeting's id.
    platform::UUID startMeeting() {
        StoreBuilder(dataFolder()).dictation(dictatedWords(), std::nullopt, platform::Date::now());
        launch();
        main_ = waitForWindow("Tamsel Voice", 1440);
        EXPECT_TRUE(main_.has_value()) << appErrors();
        if (!main_) {
            return {};
        }
        waitForSpeech();
        focus(main_->id);
        type(XK_n, true);
        std::optional<Store::WholeMeeting> meeting;
        EXPECT_TRUE(waitUntil([&] {
            return (meeting = storedMeeting(Meeting::State::recording)).has_value();
        })) << readFile(logFile())
            << appErrors();
        return meeting ? meeting->meeting.id : platform::UUID();
    }

    // Stop in the recording indicator, then the transcription's end: the meeting once it is ready.
    std::optional<Store::WholeMeeting> stopAndWaitUntilReady() {
        EXPECT_TRUE(clickOn("Stop")) << appErrors();
        std::optional<Store::WholeMeeting> ready;
        EXPECT_TRUE(
            waitUntil([&] { return (ready = storedMeeting(Meeting::State::ready)).has_value(); }, 120s))
            << meetingProgress() << readFile(logFile());
        return ready;
    }

    // Where the meeting stands, for failure messages.
    std::string meetingProgress() const {
        const std::optional<Store::WholeMeeting> meeting = storedMeeting();
        if (!meeting) {
            return "no meeting";
        }
        const Meeting& row = meeting->meeting;
        std::string text = "state " + std::string(row.state.rawValue()) + ", error " +
                           row.transcriptionError.value_or("none") + ", you " +
                           std::to_string(row.you.processedThroughFrame.value_or(-1)) + " of " +
                           std::to_string(row.you.savedThroughFrame.value_or(-1)) + ", others " +
                           std::to_string(row.others.processedThroughFrame.value_or(-1)) + " of " +
                           std::to_string(row.others.savedThroughFrame.value_or(-1)) + ", gaps:";
        const Store store = Store::readOnlyAt(dataFolder());
        for (const Segment::Channel channel :
             {Segment::Channel(Segment::Channel::you), Segment::Channel(Segment::Channel::others)}) {
            for (const Meeting::CaptureGap& gap : store.gaps(row.id, channel, 0, 1 << 30)) {
                text += " " + std::string(channel.rawValue()) + " " + std::to_string(gap.startFrame) + "-" +
                        std::to_string(gap.endFrame) + " " + gap.reason + ";";
            }
        }
        return text + " segments " + std::to_string(meeting->segments.size());
    }

    static std::string dictatedWords() { return joined(endtoend::youSpeech.front().words); }

    // The system audio from a private sound server instead of a file: its default output is a null
    // sink at the recordings' own rate, layout and sample size, so the scripted speech played into it
    // comes back sample for sample, only at whatever moment the capture hears it. False (and the
    // test skipped) where no server can start.
    bool useSoundServer() {
        std::string whyNot;
        soundServer_ = PulseAudioServer::start(
            {"load-module module-null-sink sink_name=call rate=16000 channels=1 format=s16le",
             "set-default-sink call"},
            whyNot);
        if (!soundServer_) {
            return false;
        }
        WavWriter writer(home() / "played-call.wav");
        writer.append(endtoend::conversation().channel(endtoend::othersSpeech, 14));
        writer.finish();
        return true;
    }

    // Plays the call into the sink while `recording` records, suspends the sink between the others'
    // two utterances until the microphone has gone on for a second and a half without call audio, and
    // returns once the microphone has recorded ten seconds.
    void playCallWithAGap(const Meeting& recording) {
        SpawnOptions options;
        options.environment = {"PULSE_SERVER=" + soundServer_->address()};
        const std::int64_t beforeTheCall = framesIn(recording.others.audioURL);
        player_ = spawnProcess(
            {"paplay", "--latency-msec=50", "-d", "call", (home() / "played-call.wav").string()}, options);
        ASSERT_GT(player_, 0);
        // Three seconds into the call: the first utterance is over, the second one comes at 3.84 s.
        const std::int64_t pauseAt = beforeTheCall + 3 * 16000;
        ASSERT_TRUE(waitUntil([&] { return framesIn(recording.others.audioURL) >= pauseAt; }, 30s))
            << soundServer_->log();
        ASSERT_TRUE(soundServer_->pactl({"suspend-sink", "call", "1"}));
        const std::int64_t you = framesIn(recording.you.audioURL);
        ASSERT_TRUE(waitUntil([&] { return framesIn(recording.you.audioURL) >= you + 24000; }, 30s));
        ASSERT_TRUE(soundServer_->pactl({"suspend-sink", "call", "0"}));
        ASSERT_TRUE(waitUntil([&] { return framesIn(recording.you.audioURL) >= 10 * 16000; }, 60s))
            << readFile(logFile());
        // Both pauses of the call audio are on record: its late start and the suspended sink.
        const Store store = Store::readOnlyAt(dataFolder());
        EXPECT_GE(
            store.gaps(recording.id, Segment::Channel::others, 0, framesIn(recording.others.audioURL)).size(),
            2u)
            << meetingProgress();
    }

    // Each stored segment's text, named by its channel ("you: …", "others: …").
    static std::multiset<std::string> heardUtterances(const std::vector<Segment>& segments) {
        std::multiset<std::string> heard;
        for (const Segment& segment : segments) {
            heard.insert((segment.channel == Segment::Channel::you ? "you: " : "others: ") + segment.text);
        }
        return heard;
    }

    // Each utterance the fixtures speak, named by its channel as heardUtterances names them.
    static std::multiset<std::string> saidUtterances() {
        std::multiset<std::string> said;
        for (const auto& utterance : endtoend::youSpeech) {
            said.insert("you: " + joined(utterance.words));
        }
        for (const auto& utterance : endtoend::othersSpeech) {
            said.insert("others: " + joined(utterance.words));
        }
        return said;
    }

    // The ready meeting is transcribed through everything saved on both channels, holds each
    // utterance of the microphone and of the call once on its own channel and the call's turns, and
    // is found by a word only the others said.
    void expectReadyCall(const std::optional<Store::WholeMeeting>& ready, const platform::UUID& id) {
        ASSERT_TRUE(ready.has_value()) << meetingProgress();
        EXPECT_EQ(ready->meeting.id, id);
        EXPECT_EQ(ready->meeting.transcriptionError, std::nullopt);
        EXPECT_EQ(ready->meeting.you.processedThroughFrame, ready->meeting.you.savedThroughFrame);
        EXPECT_EQ(ready->meeting.others.processedThroughFrame, ready->meeting.others.savedThroughFrame);
        EXPECT_GE(*ready->meeting.others.savedThroughFrame, 8 * 16000);
        EXPECT_EQ(heardUtterances(ready->segments), saidUtterances()) << meetingProgress();
        // Only the log says why a meeting has no speaker turns.
        EXPECT_FALSE(ready->speakerTurns.empty()) << readFile(logFile());
        const ProcessResult search = runTamsel({"search", endtoend::othersWord});
        EXPECT_EQ(search.status, 0) << search.error;
        EXPECT_NE(search.output.find(id.uuidString()), std::string::npos) << search.output;
    }

    std::unique_ptr<PulseAudioServer> soundServer_;
    pid_t player_ = -1;
    std::optional<ShownWindow> main_;
};

TEST_F(EndToEnd, HoldingTheShortcutOverAnotherWindowsLineEditTypesTheSentenceThereAndStoresIt) {
    launch();
    // A first launch: the onboarding's window, no main window.
    ASSERT_TRUE(waitForWindow("Tamsel Voice", 560).has_value()) << appErrors();
    EXPECT_FALSE(shownWindow("Tamsel Voice", 1440).has_value());
    std::this_thread::sleep_for(500ms);
    screenshot("1-first-launch");
    waitForSpeech();

    openSecondWindow();
    holdToTalk();
    std::vector<Dictation> dictations;
    ASSERT_TRUE(waitUntil([&] { return !(dictations = storedDictations()).empty(); }, 30s))
        << readFile(logFile()) << appErrors();
    ASSERT_EQ(dictations.size(), 1u);
    EXPECT_EQ(dictations[0].rawText, dictatedWords());
    const std::string typed = dictations[0].cleanText.value_or(dictations[0].rawText);
    EXPECT_EQ(waitForFieldText(typed), typed);
    EXPECT_EQ(dictations[0].targetBundleID.value_or(""), "second-window");
    std::this_thread::sleep_for(500ms);
    screenshot("2-dictated-into-second-window");
}

// `tamsel dictation start` and `stop`, run as a desktop's key binding runs them on a key's press and
// release, dictate as the hold does; with the app gone the command says so.
TEST_F(EndToEnd, TheDictationCommandStartsAndStopsADictationIntoAnotherWindowsLineEdit) {
    launch();
    ASSERT_TRUE(waitForWindow("Tamsel Voice", 560).has_value()) << appErrors();
    waitForSpeech();
    ASSERT_TRUE(waitUntil([&] { return desktop_->busNameOwned(appIdentifier); }, 30s))
        << readFile(logFile()) << appErrors();

    openSecondWindow();
    const ProcessResult start = runTamsel({"dictation", "start"});
    EXPECT_EQ(start.status, 0) << start.error;
    const bool listening = waitUntil([&] { return shownWindow("Tamsel Voice indicator").has_value(); }, 30s);
    std::this_thread::sleep_for(1500ms);
    const ProcessResult stop = runTamsel({"dictation", "stop"});
    EXPECT_EQ(stop.status, 0) << stop.error;
    EXPECT_TRUE(listening) << "the indicator never showed";
    std::vector<Dictation> dictations;
    ASSERT_TRUE(waitUntil([&] { return !(dictations = storedDictations()).empty(); }, 30s))
        << readFile(logFile()) << appErrors();
    EXPECT_EQ(dictations[0].rawText, dictatedWords());
    const std::string typed = dictations[0].cleanText.value_or(dictations[0].rawText);
    EXPECT_EQ(waitForFieldText(typed), typed);

    stopProcess(app_);
    app_ = -1;
    const ProcessResult gone = runTamsel({"dictation", "toggle"});
    EXPECT_EQ(gone.status, 1);
    EXPECT_EQ(gone.error, "Tamsel Voice is not running. Open it, then try again.\n");
}

// The app reads the focused field of a GTK application (whose accessibility runs over a connection of
// its own to each reader) before it pastes there, and stays responsive throughout.
TEST_F(EndToEnd, HoldingTheShortcutOverAGtkTextViewPastesTheSentenceThereAndTheAppStillAnswers) {
    TAMSEL_REQUIRE_PYTHON_TOOLKITS(gtk3);
    launch();
    const std::optional<ShownWindow> onboarding = waitForWindow("Tamsel Voice", 560);
    ASSERT_TRUE(onboarding.has_value()) << appErrors();
    waitForSpeech();

    window_ = std::make_unique<PipedProcess>(std::vector<std::string>{builtProgram(GTK_TEXT_WINDOW).string()},
                                             desktopEnvironment());
    ASSERT_EQ(window_->line(30s), "ready");
    holdToTalk();
    std::vector<Dictation> dictations;
    ASSERT_TRUE(waitUntil([&] { return !(dictations = storedDictations()).empty(); }, 30s))
        << readFile(logFile()) << appErrors();
    const std::string typed = dictations[0].cleanText.value_or(dictations[0].rawText);
    EXPECT_EQ(waitForFieldText(typed), typed);
    screenshot("gtk-1-dictated-into-text-view");

    focus(onboarding->id);
    ASSERT_TRUE(clickOn("Continue")) << appErrors();
    EXPECT_TRUE(appShows("2 of 2"));
}

// A term signal ends the app in the middle of a dictation over a GTK application, whose field it reads
// as it starts listening.
TEST_F(EndToEnd, ATermSignalDuringADictationOverAGtkTextViewEndsTheApp) {
    TAMSEL_REQUIRE_PYTHON_TOOLKITS(gtk3);
    launch();
    ASSERT_TRUE(waitForWindow("Tamsel Voice", 560).has_value()) << appErrors();
    waitForSpeech();
    window_ = std::make_unique<PipedProcess>(
        std::vector<std::string>{builtProgram(GTK_TEXT_WINDOW).string(), "--text", "Dear Ana,"},
        desktopEnvironment());
    ASSERT_EQ(window_->line(30s), "ready");

    // The shortcut is still held when the signal comes, once the indicator shows that the app listens.
    pressKey(XK_Control_R);
    const bool listening = waitUntil([&] { return shownWindow("Tamsel Voice indicator").has_value(); }, 30s);
    ::kill(app_, SIGTERM);
    std::optional<int> status;
    EXPECT_TRUE(waitUntil(
        [&] {
            int raw = 0;
            if (::waitpid(app_, &raw, WNOHANG) == app_) {
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            }
            return status.has_value();
        },
        15s));
    releaseKey(XK_Control_R);
    EXPECT_TRUE(listening) << "the indicator never showed";
    EXPECT_EQ(status, 0) << appErrors();
    if (status) {
        app_ = -1;
    }
}

TEST_F(EndToEnd, CtrlNRecordsBothFixturesUntilStopAndTheReadyMeetingIsFoundByTamselSearch) {
    const platform::UUID id = startMeeting();
    ASSERT_FALSE(HasFailure());
    // Transcribed while it records, as the fixtures play: the first lines, then every utterance.
    const auto liveSegments = [&] {
        const std::optional<Store::WholeMeeting> meeting = storedMeeting(Meeting::State::recording);
        return meeting ? meeting->segments : std::vector<Segment>();
    };
    const std::size_t utterances = endtoend::youSpeech.size() + endtoend::othersSpeech.size();
    std::vector<Segment> segments;
    ASSERT_TRUE(waitUntil([&] { return !(segments = liveSegments()).empty(); }, 30s)) << readFile(logFile());
    const std::size_t firstSeen = segments.size();
    EXPECT_TRUE(waitUntil([&] { return (segments = liveSegments()).size() == utterances; }, 30s));
    EXPECT_LT(firstSeen, segments.size());
    screenshot("3-meeting-recording");

    const std::optional<Store::WholeMeeting> ready = stopAndWaitUntilReady();
    ASSERT_TRUE(ready.has_value());
    EXPECT_EQ(ready->meeting.id, id);
    // Each utterance once, on its own channel.
    EXPECT_EQ(heardUtterances(ready->segments), saidUtterances());
    // The diarizer told the two others apart.
    std::set<std::int64_t> speakers;
    for (const SpeakerTurn& turn : ready->speakerTurns) {
        speakers.insert(turn.speaker);
    }
    EXPECT_EQ(speakers.size(), 2u);
    std::this_thread::sleep_for(1s);
    screenshot("4-meeting-ready");

    const ProcessResult search = runTamsel({"search", endtoend::othersWord});
    EXPECT_EQ(search.status, 0) << search.error;
    EXPECT_NE(search.output.find("### " + ready->meeting.title + "\n"), std::string::npos) << search.output;
    EXPECT_NE(search.output.find(id.uuidString()), std::string::npos) << search.output;
    // The passage around the word, the others' line in it.
    EXPECT_NE(search.output.find(joined(endtoend::othersSpeech.front().words)), std::string::npos)
        << search.output;
}

TEST_F(EndToEnd, AMeetingWhoseCallAudioComesFromTheSoundServerWithCaptureGapsBecomesReady) {
    if (!useSoundServer()) {
        GTEST_SKIP() << "No PulseAudio server can start here";
    }
    const platform::UUID id = startMeeting();
    ASSERT_FALSE(HasFailure());
    const std::optional<Store::WholeMeeting> recording = storedMeeting(Meeting::State::recording);
    ASSERT_TRUE(recording.has_value());
    playCallWithAGap(recording->meeting);
    ASSERT_FALSE(HasFailure());
    expectReadyCall(stopAndWaitUntilReady(), id);
}

TEST_F(EndToEnd, AMeetingKilledRightAfterStopIsFinishedByTheNextStart) {
    if (!useSoundServer()) {
        GTEST_SKIP() << "No PulseAudio server can start here";
    }
    const platform::UUID id = startMeeting();
    ASSERT_FALSE(HasFailure());
    const std::optional<Store::WholeMeeting> recording = storedMeeting(Meeting::State::recording);
    ASSERT_TRUE(recording.has_value());
    playCallWithAGap(recording->meeting);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(clickOn("Stop")) << meetingProgress() << readFile(logFile());
    ::kill(app_, SIGKILL);
    ::waitpid(app_, nullptr, 0);
    app_ = -1;

    launch();
    std::optional<Store::WholeMeeting> ready;
    EXPECT_TRUE(waitUntil([&] { return (ready = storedMeeting(Meeting::State::ready)).has_value(); }, 120s))
        << meetingProgress() << appErrors();
    expectReadyCall(ready, id);
}

// A data folder that runs full during a meeting: the recording stops by itself, and while its end waits
// for room the meeting's page says so and offers Stop again, which says what to do; once there is room the
// meeting is closed with what happened, as its page and the tool show.
TEST_F(EndToEnd, AMeetingOnADiskThatRunsFullEndsAndIsClosedOnceThereIsRoomAgain) {
    if (!SmallFilesystem::insideNamespace()) {
        return SmallFilesystem::runCurrentTestInNamespace();
    }
    SmallFilesystem disk(home() / "data", 16 * 1024 * 1024);
    const platform::UUID id = startMeeting();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::optional<Store::WholeMeeting> meeting = storedMeeting(Meeting::State::recording);
            return meeting && !meeting->segments.empty();
        },
        30s))
        << readFile(logFile());
    disk.fill();
    ASSERT_TRUE(waitUntil([&] { return logHas("meeting " + id.uuidString() + " end not stored"); }, 30s))
        << readFile(logFile());
    EXPECT_TRUE(logHas("meeting " + id.uuidString() + " recording failed"));
    EXPECT_TRUE(appShows(std::string("Recording stopped. ") + RecordingFailureText::endNotStored))
        << meetingProgress();
    screenshot("5-meeting-on-a-full-disk");
    EXPECT_TRUE(clickOn("Stop again"));
    EXPECT_TRUE(appShows(RecordingFailureText::endNotStored)) << readFile(logFile());
    EXPECT_EQ(storedMeeting()->meeting.state, Meeting::State::recording);

    disk.empty();
    std::optional<Store::WholeMeeting> closed;
    ASSERT_TRUE(
        waitUntil([&] { return (closed = storedMeeting(Meeting::State::processing)).has_value(); }, 30s))
        << meetingProgress() << readFile(logFile());
    EXPECT_EQ(closed->meeting.id, id);
    EXPECT_EQ(closed->meeting.transcriptionError, RecordingFailureText::diskFull);
    EXPECT_TRUE(appShows("Retry transcript")) << meetingProgress();
    screenshot("6-meeting-closed-once-there-is-room");
    const ProcessResult shown = runTamsel({"meeting", id.uuidString()});
    EXPECT_EQ(shown.status, 0) << shown.error;
    EXPECT_NE(
        shown.output.find("\nTranscription failed: " + std::string(RecordingFailureText::diskFull) + "\n"),
        std::string::npos)
        << shown.output;
    EXPECT_EQ(shown.output.find("Still recording"), std::string::npos) << shown.output;
}

// Stop on a disk that is full: the meeting cannot be closed, and where the user lands after Stop (the
// meetings list, its row) says so for as long as that lasts, on the accessibility bus too; the text goes
// once the meeting is closed.
TEST_F(EndToEnd, AfterStopOnAFullDiskTheMeetingsListSaysTheMeetingCannotBeClosedUntilItIs) {
    if (!SmallFilesystem::insideNamespace()) {
        return SmallFilesystem::runCurrentTestInNamespace();
    }
    SmallFilesystem disk(home() / "data", 16 * 1024 * 1024);
    const platform::UUID id = startMeeting();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::optional<Store::WholeMeeting> meeting = storedMeeting(Meeting::State::recording);
            return meeting && !meeting->segments.empty();
        },
        30s))
        << readFile(logFile());
    disk.fill();
    ASSERT_TRUE(waitUntil([&] { return logHas("meeting " + id.uuidString() + " end not stored"); }, 30s))
        << readFile(logFile());
    ASSERT_TRUE(clickOn("Stop again"));
    const std::string text = RecordingFailureText::endNotStored;
    const auto shownTexts = [&] {
        std::string texts;
        for (const ShownElement& element : shownElements(app_)) {
            texts += element.role + ": " + element.text + "\n";
        }
        return texts;
    };
    ASSERT_TRUE(appShows(text)) << shownTexts();
    ASSERT_TRUE(clickOn("Meetings")) << shownTexts();
    // It stays, twice as long as a passing failure is shown (5 s).
    EXPECT_FALSE(waitUntil([&] { return !shownElement(app_, text).has_value(); }, 10s)) << shownTexts();
    EXPECT_EQ(storedMeeting()->meeting.state, Meeting::State::recording);
    screenshot("7-meetings-list-after-stop-on-a-full-disk");

    disk.empty();
    ASSERT_TRUE(waitUntil([&] { return storedMeeting(Meeting::State::processing).has_value(); }, 30s))
        << meetingProgress() << readFile(logFile());
    EXPECT_TRUE(waitUntil([&] { return !shownElement(app_, text).has_value(); })) << shownTexts();
}

// The steps below drive windows that land with other work; each skips with what it waits for until then.

TEST_F(EndToEnd, AFirstLaunchWelcomesTakesAPracticeDictationAndOpensTheHomePage) {
    launch();
    const std::optional<ShownWindow> onboarding = waitForWindow("Tamsel Voice", 560);
    ASSERT_TRUE(onboarding.has_value()) << appErrors();
    EXPECT_TRUE(appShows("Welcome to Tamsel."));
    EXPECT_TRUE(appShows("1 of 2"));
    EXPECT_FALSE(shownWindow("Tamsel Voice", 1440).has_value());
    screenshot("onboarding-1-welcome");

    focus(onboarding->id);
    ASSERT_TRUE(clickOn("Continue"));
    EXPECT_TRUE(appShows("2 of 2"));
    screenshot("onboarding-2-practice");

    // Once the models are downloaded, a held dictation lands in the practice field.
    waitForSpeech();
    focus(onboarding->id);
    holdToTalk();
    EXPECT_TRUE(appShows(dictatedWords(), 30s)) << readFile(logFile());
    EXPECT_TRUE(appShows("Your words, ready."));
    screenshot("onboarding-3-your-words-ready");

    ASSERT_TRUE(clickOn("Open Tamsel Voice"));
    EXPECT_TRUE(waitForWindow("Tamsel Voice", 1440).has_value());
    EXPECT_TRUE(waitUntil([&] { return !shownWindow("Tamsel Voice", 560); }));
    EXPECT_TRUE(appShows("Your day."));
    screenshot("onboarding-4-home");
}

// The session's accessibility is off as the app starts, and Qt's bridge is given no switch of its own: the
// app switches it on, saying once that browsers started before must be restarted, and its own windows are
// on the accessibility bus, where a screen reader reads them and presses their buttons.
TEST_F(EndToEnd, TheAppsOwnWindowsAreOnTheAccessibilityBusItSwitchesOn) {
    ASSERT_FALSE(AccessibilityBus::switchedOn(desktop_->busAddress()));
    launch();
    const std::optional<ShownWindow> onboarding = waitForWindow("Tamsel Voice", 560);
    ASSERT_TRUE(onboarding.has_value()) << appErrors();
    EXPECT_TRUE(waitUntil([&] { return AccessibilityBus::switchedOn(desktop_->busAddress()); }))
        << readFile(logFile());
    // Said once, where it is switched on: browsers already running must be restarted.
    const std::string log = readFile(logFile());
    const std::string said = "switched the session's accessibility on, so that applications show their text "
                             "fields; browsers started before now must be restarted to show theirs";
    EXPECT_NE(log.find(said), std::string::npos) << log;
    EXPECT_EQ(log.find(said), log.rfind(said));
    EXPECT_TRUE(appShows("Welcome to Tamsel.")) << readFile(logFile());
    focus(onboarding->id);
    EXPECT_TRUE(clickOn("Continue"));
    EXPECT_TRUE(appShows("2 of 2"));
}

TEST_F(EndToEnd, TheRecordingMeetingsTranscriptTabGrowsAsTheFixturesPlay) {
    startMeeting();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(clickOn("Transcript"));
    // The others' first line comes in a second into the call, their last one four seconds in. A loaded
    // machine may transcribe both before the tab is drawn again, so what is asked is that the tab shows
    // the lines while the call still records.
    EXPECT_TRUE(appShows(joined(endtoend::othersSpeech.front().words), 30s));
    EXPECT_TRUE(storedMeeting(Meeting::State::recording).has_value());
    screenshot("transcript-1-first-lines");
    EXPECT_TRUE(appShows(joined(endtoend::othersSpeech.back().words), 30s));
    EXPECT_TRUE(appShows(joined(endtoend::youSpeech.back().words)));
    screenshot("transcript-2-grown");
    EXPECT_TRUE(stopAndWaitUntilReady().has_value());
}

TEST_F(EndToEnd, AWordOfTheOthersTypedInTheSidebarFindsTheMeetingAndItsPageShowsTheTurn) {
    startMeeting();
    ASSERT_FALSE(HasFailure());
    // Stopped once the others' words are in, so that there is something of theirs to find.
    const std::string othersLine = joined(endtoend::othersSpeech.front().words);
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::optional<Store::WholeMeeting> meeting = storedMeeting(Meeting::State::recording);
            return meeting && std::ranges::any_of(meeting->segments, [&](const Segment& segment) {
                       return segment.text == othersLine;
                   });
        },
        30s))
        << readFile(logFile());
    const std::optional<Store::WholeMeeting> ready = stopAndWaitUntilReady();
    ASSERT_TRUE(ready.has_value());
    focus(main_->id);
    // Into the sidebar's search field.
    type(XK_f, true);
    typeText(endtoend::othersWord);
    ASSERT_TRUE(appShows(ready->meeting.title));
    screenshot("search-1-found");
    ASSERT_TRUE(clickOn(ready->meeting.title));
    // The meeting's page, on its Transcript tab.
    ASSERT_TRUE(clickOn("Transcript"));
    EXPECT_TRUE(appShows(othersLine));
    screenshot("search-2-meeting-page");
}

} // namespace
} // namespace tamsel::testing
