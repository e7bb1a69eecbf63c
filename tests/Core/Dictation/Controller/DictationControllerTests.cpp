#include "Core/Dictation/Controller/DictationController.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <thread>

#include "Core/Dictation/Shortcuts/ShortcutSlot.h"
#include "tests/Core/Dictation/Controller/ControllerTestSupport.h"
#include "tests/Core/Dictation/Shortcuts/ShortcutTestKeys.h"

namespace tamsel {
namespace {

using namespace std::chrono_literals;
using State = DictationState;

// Builds the expected state for a comparison. The tests pass -160 for the level published at the
// start, before any samples have been spoken.
State listeningAt(float level, bool handsFree) {
    return State::Listening{level, handsFree};
}

// Matches a whole line, not a part of one, so expected text must carry its exact numbers, as in
// "discarded a 290 ms tap".
bool loggedLine(const testing::ControllerRig& rig, const std::string& line) {
    const std::vector<std::string> messages = rig.log.messages();
    return std::find(messages.begin(), messages.end(), line) != messages.end();
}

// The next publication is `announced`, so nothing was published in between.
void expectNothingPublishedSince(testing::ControllerRig& rig) {
    // This is real time, not rig.clock: work still under way gets a chance to publish something
    // unwanted ahead of the marker.
    std::this_thread::sleep_for(20ms);
    // An announcement is shown only while idle, so a caller must have consumed the Idle state
    // first. The count 7 differs from the 12 of a delivered "Hello world.", so the marker can't be
    // mistaken for a delivery.
    rig.controller->announceCopied(7);
    EXPECT_EQ(rig.nextState(), State(State::Copied{7}));
}

TEST(DictationControllerTests, AHoldShorterThanThreeTenthsOfASecondIsATap) {
    testing::ControllerRig rig;
    rig.start();
    rig.holdDown();
    EXPECT_EQ(rig.nextState(), listeningAt(-160, false));
    // 10 ms under the 300 ms limit, so the release goes straight to Idle with no Transcribing in
    // between. The microphone must still be stopped once.
    rig.clock->advance(290ms);
    rig.holdUp();
    EXPECT_EQ(rig.nextState(), State(State::Idle{}));
    EXPECT_TRUE(loggedLine(rig, "discarded a 290 ms tap"));
    EXPECT_EQ(rig.speech->transcriptions(), 0);
    EXPECT_EQ(rig.microphone->stops(), 1);
    EXPECT_TRUE(rig.rows().empty());
}

TEST(DictationControllerTests, AHoldOfThreeTenthsOfASecondIsTranscribedAndPasted) {
    testing::ControllerRig rig;
    rig.start();
    rig.dictate(0.3);
    EXPECT_EQ(rig.nextState(), State(State::Transcribing{WorkStage::speech}));
    // The number is the length of the delivered text: "Hello world." has 12 characters.
    EXPECT_EQ(rig.nextState(), State(State::Pasted{12, std::nullopt}));
    rig.waitForRows(1);
    // The engine gets 16000 samples although the hold lasted 0.3 s. The hold is judged by the
    // clock between press and release, not by the amount of audio.
    EXPECT_EQ(rig.speech->lastSampleCount(), 16000u);
    EXPECT_EQ(rig.controller->lastPastedText(), "Hello world.");
    EXPECT_EQ(rig.controller->lastCleanup(), CleanupOutcome::notAttempted);
    EXPECT_EQ(rig.keyboard->typed().size(), 1u);
    rig.passTime(500ms);
    EXPECT_EQ(rig.nextState(), State(State::Idle{}));
}

TEST(DictationControllerTests, APressWhileTheModelDownloadsIsRefusedWithoutTheMicrophone) {
    testing::ControllerRig rig;
    rig.speech->setReadiness(SpeechReadiness::Downloading{0.4});
    rig.start(false);
    // The controller takes up the engine's readiness on its own time. A press before it reports
    // Downloading could be answered for a different readiness.
    while (!rig.controller->speechReadiness().get<SpeechReadiness::Downloading>()) {
        std::this_thread::sleep_for(1ms);
    }
    rig.holdDown();
    EXPECT_EQ(rig.nextState(), State(State::Failed{"Model downloading"}));
    rig.passTime(1s);
    EXPECT_EQ(rig.nextState(), State(State::Idle{}));
    // The press was refused, so its release has no dictation to end and must publish nothing.
    rig.holdUp();
    expectNothingPublishedSince(rig);
    EXPECT_EQ(rig.microphone->starts(), 0);
    EXPECT_TRUE(loggedLine(rig, "press ignored: speech engine downloading"));
}

TEST(DictationControllerTests, FailedReadinessStartsAnotherPreparationAtEachPress) {
    testing::ControllerRig rig;
    rig.speech->setReadiness(SpeechReadiness::Failed{"offline"});
    rig.start(false);
    while (!rig.controller->speechReadiness().get<SpeechReadiness::Failed>()) {
        std::this_thread::sleep_for(1ms);
    }
    for (int press = 1; press <= 2; ++press) {
        rig.holdDown();
        EXPECT_EQ(rig.nextState(), State(State::Failed{"Speech model didn't download. Trying again…"}));
        rig.holdUp();
        // The failure gives way to Idle after one second of the rig's clock. The second press must
        // start from Idle to show that it is refused, and retried, on its own account.
        rig.passTime(1s);
        EXPECT_EQ(rig.nextState(), State(State::Idle{}));
    }
    // Preparation runs apart from the published states, so the count may lag behind them. The
    // limit uses the real clock because rig.clock stands still unless a test moves it.
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (rig.speech->ensureReadyCalls() < 2 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(rig.speech->ensureReadyCalls(), 2);
    EXPECT_EQ(rig.microphone->starts(), 0);
}

TEST(DictationControllerTests, TheToggleListensHandsFreeAndTheNextToggleFinishes) {
    testing::ControllerRig rig;
    rig.start();
    rig.toggle();
    EXPECT_EQ(rig.nextState(), listeningAt(-160, false));
    // One toggle publishes two states: listening begins as for a hold and then turns hands-free.
    // Both must be consumed, or the later comparisons would be one state behind.
    EXPECT_EQ(rig.nextState(), listeningAt(-160, true));
    rig.speak(8000, 0.1f);
    // The indicator's finish button is only for hands-free; here it is, so it finishes.
    rig.controller->press(HandsFreeAction::finish);
    EXPECT_EQ(rig.nextState(), State(State::Transcribing{WorkStage::speech}));
    EXPECT_EQ(rig.nextState(), State(State::Pasted{12, std::nullopt}));
    rig.waitForRows(1);
    EXPECT_TRUE(loggedLine(rig, "hands-free"));
}

// Two toggles in quick succession hold less audio than a tap: whatever the microphone, the dictation was
// too short, and the pill says so rather than that nothing was heard.
TEST(DictationControllerTests, AToggleFinishedWithLessAudioThanATapIsTooShort) {
    struct ShortCase {
        std::size_t samples;
        State end;
    };
    // The limit is the same 0.3 s as for a hold, counted in samples: 0.3 × 16000 = 4800. One
    // sample fewer is too short, and exactly 4800 is transcribed.
    const std::vector<ShortCase> cases = {
        {0, State::Failed{"Too short to transcribe. Talk a moment longer."}},
        {4799, State::Failed{"Too short to transcribe. Talk a moment longer."}},
        {4800, State::Pasted{12, std::nullopt}},
    };
    for (const ShortCase& item : cases) {
        SCOPED_TRACE(item.samples);
        testing::ControllerRig rig;
        rig.start();
        rig.toggle();
        EXPECT_EQ(rig.nextState(), listeningAt(-160, false));
        EXPECT_EQ(rig.nextState(), listeningAt(-160, true));
        if (item.samples > 0) {
            rig.speak(item.samples, 0.1f);
        }
        // 100 ms would make a hold a tap, yet the 4800-sample case is still pasted: a hands-free
        // dictation is judged by its audio, not by the time between toggles.
        rig.clock->advance(100ms);
        rig.toggle();
        EXPECT_EQ(rig.nextState(), State(State::Transcribing{WorkStage::speech}));
        EXPECT_EQ(rig.nextState(), item.end);
        // The short cases pass through Transcribing too, but end before the engine is asked for
        // anything.
        EXPECT_EQ(rig.speech->transcriptions(), item.end.get<State::Failed>() ? 0 : 1);
    }
}

// `tamsel dictation`, with no shortcut installed: start and stop are a hold (a short one a tap), toggle is
// the toggle, and stop finishes a hands-free dictation too; a command that fits no phase does nothing.
TEST(DictationControllerTests, CommandsDictateWithoutTheShortcut) {
    using Command = platform::DictationCommand;
    testing::ControllerRig rig;
    rig.start(true, false);
    EXPECT_FALSE(rig.tap->isValid());
    // Nothing is being dictated yet, so this stop must be ignored, as must the second start below.
    // A reaction to either would appear as an extra state in the comparisons that follow.
    rig.controller->perform(Command::stop);
    rig.controller->perform(Command::start);
    EXPECT_EQ(rig.nextState(), listeningAt(-160, false));
    rig.controller->perform(Command::start);
    rig.clock->advance(100ms);
    rig.controller->perform(Command::stop);
    EXPECT_EQ(rig.nextState(), State(State::Idle{}));

    rig.controller->perform(Command::start);
    EXPECT_EQ(rig.nextState(), listeningAt(-160, false));
    rig.speak(16000);
    rig.clock->advance(500ms);
    rig.controller->perform(Command::stop);
    EXPECT_EQ(rig.nextState(), State(State::Transcribing{WorkStage::speech}));
    EXPECT_EQ(rig.nextState(), State(State::Pasted{12, std::nullopt}));
    rig.waitForRows(1);
    rig.passTime(500ms);
    EXPECT_EQ(rig.nextState(), State(State::Idle{}));

    for (const Command finishing : {Command::toggle, Command::stop}) {
        rig.controller->perform(Command::toggle);
        EXPECT_EQ(rig.nextState(), listeningAt(-160, false));
        EXPECT_EQ(rig.nextState(), listeningAt(-160, true));
        rig.speak(16000);
        rig.controller->perform(finishing);
        EXPECT_EQ(rig.nextState(), State(State::Transcribing{WorkStage::speech}));
        // After the field's earlier words, with a space.
        EXPECT_EQ(rig.nextState(), State(State::Pasted{13, std::nullopt}));
        // The hold above stored the first row, so the toggle round brings the second and the stop
        // round the third.
        rig.waitForRows(finishing == Command::toggle ? 2 : 3);
        rig.passTime(500ms);
        EXPECT_EQ(rig.nextState(), State(State::Idle{}));
    }
}

TEST(DictationControllerTests, TheFinishButtonDoesNothingWhileHolding) {
    testing::ControllerRig rig;
    rig.start();
    rig.holdDown();
    EXPECT_EQ(rig.nextState(), listeningAt(-160, false));
    // Both hands-free buttons are pressed during a plain hold. Neither may end it, so the samples
    // that follow still belong to a running dictation and nothing is transcribed.
    rig.controller->press(HandsFreeAction::finish);
    rig.controller->press(HandsFreeAction::cancel);
    rig.speak(1600, 0.1f);
    EXPECT_EQ(rig.speech->transcriptions(), 0);
}

TEST(DictationControllerTests, CancellingALongDictationOffersUndoForFiveSeconds) {
    testing::ControllerRig rig;
    rig.start();
    rig.toggle();
    EXPECT_EQ(rig.nextState(), listeningAt(-160, false));
    EXPECT_EQ(rig.nextState(), listeningAt(-160, true));
    // 12 s at 16000 samples a second is 192000 samples, the count in the log line below. This is
    // long enough for undo to be offered, while the 9 s of the next test are not.
    rig.speak(12 * 16000, 0.1f);
    rig.escape();
    EXPECT_EQ(rig.nextState(), State(State::Cancelled{}));
    EXPECT_TRUE(loggedLine(rig, "cancelled 192000 samples; undo offered"));
    rig.passTime(5s);
    EXPECT_EQ(rig.nextState(), State(State::Idle{}));
    // The offer ended with the return to Idle, so undo finds nothing to deliver and publishes
    // nothing.
    rig.controller->undoCancel();
    expectNothingPublishedSince(rig);
    EXPECT_EQ(rig.speech->transcriptions(), 0);
}

TEST(DictationControllerTests, CancellingAShortDictationKeepsNothing) {
    testing::ControllerRig rig;
    rig.start();
    rig.holdDown();
    EXPECT_EQ(rig.nextState(), listeningAt(-160, false));
    rig.speak(9 * 16000, 0.1f);
    // Another key during the hold interrupts it.
    rig.tap->press(testing::keys::k);
    // Idle follows directly, without the Cancelled state that would offer undo.
    EXPECT_EQ(rig.nextState(), State(State::Idle{}));
    rig.controller->undoCancel();
    expectNothingPublishedSince(rig);
}

TEST(DictationControllerTests, UndoDeliversTheCancelledDictationCopyingWhenAnotherAppIsFrontmost) {
    testing::ControllerRig rig;
    const auto editor = rig.focusApplication("com.example.editor");
    rig.start();
    rig.holdDown();
    EXPECT_EQ(rig.nextState(), listeningAt(-160, false));
    // The destination has to be read while the editor is still in front. Without this wait the
    // read could find the other application, and the two would no longer differ at delivery.
    rig.waitForDestinationRead();
    rig.speak(12 * 16000, 0.1f);
    rig.tap->press(testing::keys::k);
    EXPECT_EQ(rig.nextState(), State(State::Cancelled{}));
    rig.focusApplication("com.example.other");
    // One second inside the five-second offer, so undo still has the recording.
    rig.clock->advance(4s);
    rig.controller->undoCancel();
    EXPECT_EQ(rig.nextState(), State(State::Transcribing{WorkStage::speech}));
    EXPECT_EQ(rig.nextState(), State(State::Copied{12}));
    rig.waitForRows(1);
    // The row names the application in front at delivery, not the one where the key went down.
    EXPECT_EQ(rig.rows()[0].targetBundleID, "com.example.other");
    EXPECT_EQ(testing::clipboardText(*rig.pasteboard), "Hello world.");
    EXPECT_TRUE(rig.keyboard->typed().empty());
    EXPECT_TRUE(loggedLine(rig, "undo"));
}

TEST(DictationControllerTests, AnnouncedCopiesShowOnlyWhileIdle) {
    testing::ControllerRig rig;
    rig.start();
    rig.holdDown();
    EXPECT_EQ(rig.nextState(), listeningAt(-160, false));
    // Announced during a hold, this copy is dropped rather than kept for later: the next state
    // after the release is Idle, not Copied.
    rig.controller->announceCopied(12);
    rig.clock->advance(100ms);
    rig.holdUp();
    EXPECT_EQ(rig.nextState(), State(State::Idle{}));
    rig.controller->announceCopied(12);
    EXPECT_EQ(rig.nextState(), State(State::Copied{12}));
    rig.passTime(1500ms);
    EXPECT_EQ(rig.nextState(), State(State::Idle{}));
}

TEST(DictationControllerTests, ALateSubscriberStartsWithTheCurrentStateAndNumber) {
    testing::ControllerRig rig;
    rig.start();
    rig.holdDown();
    const std::optional<DictationController::Publication> listening = rig.next();
    ASSERT_TRUE(listening);
    rig.speak(1600, 0.1f);
    auto late = rig.controller->state();
    const std::optional<DictationController::Publication> first = late.next();
    ASSERT_TRUE(first);
    // The rig saw the start of listening and speaking then published a level change, one number
    // later. The late subscriber begins with that latest publication, not with the whole history.
    EXPECT_EQ(first->sequence, listening->sequence + 1);
    EXPECT_TRUE(first->state.get<State::Listening>());
    EXPECT_EQ(rig.controller->indicatorEvidence().subscribers, 2u);
    rig.clock->advance(100ms);
    rig.holdUp();
    const std::optional<DictationController::Publication> idle = rig.next();
    EXPECT_EQ(late.next(), idle);
}

TEST(DictationControllerTests, TheSameLevelTwiceIsPublishedOnce) {
    testing::ControllerRig rig;
    rig.start();
    rig.holdDown();
    const std::optional<DictationController::Publication> listening = rig.next();
    rig.speak(1600, 0.1f);
    rig.speak(1600, 0.1f, false);
    rig.speak(1600, 0.2f);
    // Three buffers but two levels: 0.1 adds one publication, its repeat adds none and 0.2 adds
    // another, hence + 2.
    EXPECT_EQ(rig.controller->indicatorEvidence().marks.latest()->sequence, listening->sequence + 2);
}

TEST(DictationControllerTests, SecureInputExplainsATapOnlyWhenTheToggleChordHoldsTheHoldKeysModifier) {
    struct SecureCase {
        bool secureInput;
        nlohmann::json toggle; // null: the default Ctrl+Alt+Space
        bool explained;
    };
    // An explanation needs both conditions. With secure input on, the default Ctrl+Alt+Space can
    // reach the controller as a bare Ctrl tap, which looks like the Right Ctrl hold key. A chord
    // of Space and Alt has no Ctrl to mistake, and with the toggle off there is no chord to lose.
    const std::vector<SecureCase> cases{
        {true, nullptr, true},
        {false, nullptr, false},
        {true, nlohmann::json::array({testing::keys::space, testing::keys::alt}), false},
        {true, "off", false},
    };
    for (const SecureCase& item : cases) {
        testing::ControllerRig rig;
        rig.reader.secureInput->set(item.secureInput, 4242);
        if (!item.toggle.is_null()) {
            rig.defaults.set(Shortcuts::Slot(Shortcuts::Slot::toggle).defaultsKey(), item.toggle);
        }
        rig.start();
        rig.holdDown();
        EXPECT_EQ(rig.nextState(), listeningAt(-160, false));
        rig.clock->advance(50ms);
        rig.holdUp();
        // The tap is discarded as usual first. The explanation, where there is one, comes as a
        // separate state after Idle and stays for three seconds.
        EXPECT_EQ(rig.nextState(), State(State::Idle{}));
        if (item.explained) {
            const std::string message =
                SecureInput::message(SecureInput::Holder::app("Vaultkeeper"), "Ctrl+Alt+Space", "Right Ctrl");
            EXPECT_EQ(rig.nextState(), State(State::Failed{message}));
            EXPECT_TRUE(loggedLine(rig, "secure input ate the toggle chord"));
            rig.passTime(3s);
            EXPECT_EQ(rig.nextState(), State(State::Idle{}));
        } else {
            expectNothingPublishedSince(rig);
        }
    }
}

} // namespace
} // namespace tamsel
