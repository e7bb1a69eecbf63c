#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <unistd.h>

#include "Core/Dictation/Controller/DictationCleanup.h"
#include "Core/Dictation/Controller/DictationController.h"
#include "Core/Dictation/Destination/CaptureLevel.h"
#include "Platform/Accessibility/AccessibilitySwitchedOn.h"
#include "Platform/Text/Utf16.h"
#include "tests/Core/Dictation/Controller/ControllerTestSupport.h"

namespace tamsel {
namespace {

using namespace std::chrono_literals;
using State = DictationState;
using testing::FakeCloudService;

bool loggedDeliveryLine(const testing::ControllerRig& rig, const std::string& line) {
    const std::vector<std::string> messages = rig.log.messages();
    return std::find(messages.begin(), messages.end(), line) != messages.end();
}

// A one-second hold over one second of speech, through to its end state.
std::optional<State> dictateOnce(testing::ControllerRig& rig, bool cleanup) {
    rig.dictate(1.0);
    EXPECT_EQ(rig.nextState(), State(State::Transcribing{WorkStage::speech}));
    if (cleanup) {
        EXPECT_EQ(rig.nextState(), State(State::Transcribing{WorkStage::enhancing}));
    }
    return rig.nextState();
}

nlohmann::json cleanBody(const testing::ControllerRig& rig) {
    const auto requests = rig.cloudService.requests("/v1/clean");
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? nlohmann::json() : nlohmann::json::parse(requests.back().body);
}

TEST(DictationDeliveryTests, ARecordingQuieterThanMinusFiftyDecibelsIsNotRecognized) {
    for (const double level : {-50.0, -50.1}) {
        testing::ControllerRig rig;
        rig.start();
        rig.holdDown();
        ASSERT_EQ(rig.nextState(), State(State::Listening{-160, false}));
        // A steady tone's window level is its mean square in dB; a hair above so that float rounding
        // keeps -50 at -50.
        const auto amplitude = static_cast<float>(std::pow(10.0, (level + 1e-5) / 20.0));
        rig.speak(16000, amplitude);
        ASSERT_NEAR(CaptureLevel::peakWindowDB(std::vector<float>(16000, amplitude)), level, 1e-3);
        rig.clock->advance(1s);
        rig.holdUp();
        EXPECT_EQ(rig.nextState(), State(State::Transcribing{WorkStage::speech}));
        if (level == -50.0) {
            EXPECT_EQ(rig.nextState(), State(State::Pasted{12, std::nullopt}));
            EXPECT_EQ(rig.speech->transcriptions(), 1);
        } else {
            EXPECT_EQ(rig.nextState(), State(State::Failed{"Didn't hear anything. Check your microphone."}));
            EXPECT_EQ(rig.speech->transcriptions(), 0);
            EXPECT_TRUE(loggedDeliveryLine(rig, "discarded: too quiet peakDb=-50"));
        }
    }
}

TEST(DictationDeliveryTests, TheCleanupDeadlineGrowsHalfAMillisecondPerUtf16Unit) {
    const platform::Clock::TimePoint ready(std::chrono::hours(2));
    EXPECT_EQ(DictationCleanup::deadline(ready, ""), ready + 4s);
    EXPECT_EQ(DictationCleanup::deadline(ready, "a"), ready + 4001ms);
    EXPECT_EQ(DictationCleanup::deadline(ready, std::string(999, 'a')), ready + 4500ms);
    EXPECT_EQ(DictationCleanup::deadline(ready, std::string(1000, 'a')), ready + 4500ms);
    // An emoji is two units.
    EXPECT_EQ(DictationCleanup::deadline(ready, "\U0001F600"), ready + 4001ms);
}

TEST(DictationDeliveryTests, TheCleanedTextIsPastedAndStoredWithItsTimings) {
    testing::ControllerRig rig;
    rig.setCleanup(true);
    rig.cloudService.script("/v1/clean",
                            {FakeCloudService::json(R"({"text":"Hello, world!"})",
                                                    {{"Server-Timing", "total;dur=80, upstream;dur=60"}})});
    rig.start();
    EXPECT_EQ(dictateOnce(rig, true), State(State::Pasted{13, std::nullopt}));
    rig.waitForRows(1);
    const Dictation row = rig.rows()[0];
    EXPECT_EQ(row.rawText, "Hello world.");
    EXPECT_EQ(row.cleanText, "Hello, world!");
    EXPECT_EQ(row.cleanup, CleanupOutcome::used);
    EXPECT_EQ(row.serverMs, 80);
    EXPECT_EQ(row.upstreamMs, 60);
    EXPECT_EQ(row.targetBundleID, "com.example.editor");
    EXPECT_EQ(row.durationMs, 1000);
    EXPECT_EQ(row.localMs, 0);
    EXPECT_EQ(row.pasteMs, 0);
    EXPECT_EQ(cleanBody(rig)["text"], "Hello world.");
}

TEST(DictationDeliveryTests, AFailedCleanupDeliversTheLocalTextWithItsOutcome) {
    struct CleanupCase {
        FakeCloudService::Answer answer;
        CleanupOutcome outcome;
    };
    const std::vector<CleanupCase> cases{
        {FakeCloudService::status(504), CleanupOutcome::missed},
        {FakeCloudService::status(500), CleanupOutcome::failed},
        {FakeCloudService::status(401), CleanupOutcome::failed},
        {FakeCloudService::json(R"({"text":""})"), CleanupOutcome::failed},
    };
    for (const CleanupCase& item : cases) {
        testing::ControllerRig rig;
        rig.setCleanup(true);
        rig.cloudService.script("/v1/clean", {item.answer});
        rig.start();
        EXPECT_EQ(dictateOnce(rig, true), State(State::Pasted{12, "Not cleaned up"}));
        rig.waitForRows(1);
        EXPECT_EQ(rig.rows()[0].cleanup, item.outcome) << item.answer.status;
        EXPECT_EQ(rig.rows()[0].cleanText, "Hello world.");
        rig.passTime(1500ms);
        EXPECT_EQ(rig.nextState(), State(State::Idle{}));
    }
}

TEST(DictationDeliveryTests, ASilentServiceMissesTheDeadline) {
    testing::ControllerRig rig;
    rig.setCleanup(true);
    rig.cloudService.script("/v1/clean", {FakeCloudService::silence()});
    rig.start();
    EXPECT_EQ(dictateOnce(rig, true), State(State::Pasted{12, "Not cleaned up"}));
    rig.waitForRows(1);
    EXPECT_EQ(rig.rows()[0].cleanup, CleanupOutcome::missed);
    EXPECT_EQ(rig.controller->lastCleanup(), CleanupOutcome::missed);
    rig.passTime(1500ms);
    EXPECT_EQ(rig.nextState(), State(State::Idle{}));
}

// A cleanup the user never set up is no failure: nothing is sent, nothing is said, and the row says the
// cleanup was not attempted, as with the switch off.
TEST(DictationDeliveryTests, WithoutACredentialNothingIsSentAndTheCleanupIsNotAttempted) {
    testing::ControllerRig rig;
    rig.setCleanup(true);
    rig.credential.reset();
    rig.cloudService.script("/v1/clean", {FakeCloudService::json(R"({"text":"never"})")});
    rig.start();
    EXPECT_EQ(dictateOnce(rig, true), State(State::Pasted{12, std::nullopt}));
    rig.waitForRows(1);
    EXPECT_EQ(rig.rows()[0].cleanup, CleanupOutcome::notAttempted);
    EXPECT_EQ(rig.controller->lastCleanup(), CleanupOutcome::notAttempted);
    EXPECT_TRUE(rig.cloudService.requests("/v1/clean").empty());
    rig.passTime(500ms);
    EXPECT_EQ(rig.nextState(), State(State::Idle{}));
}

TEST(DictationDeliveryTests, TheServiceGetsTheFirstFiveHundredUsableTerms) {
    testing::ControllerRig rig;
    rig.setCleanup(true);
    rig.cloudService.script("/v1/clean", {FakeCloudService::json(R"({"text":"Hello world."})")});
    // Ordered by term: the blank and the over-long term come first and are skipped.
    rig.store->insertVocabularyEntry("   ", std::nullopt);
    rig.store->insertVocabularyEntry("A" + std::string(100, 'x'), std::nullopt);
    for (int index = 0; index < 600; ++index) {
        rig.store->insertVocabularyEntry("term" + std::to_string(1000 + index), std::nullopt);
    }
    rig.start();
    EXPECT_EQ(dictateOnce(rig, true), State(State::Pasted{12, std::nullopt}));
    const nlohmann::json vocabulary = cleanBody(rig)["vocabulary"];
    ASSERT_EQ(vocabulary.size(), 500u);
    EXPECT_EQ(vocabulary.front(), "term1000");
    EXPECT_EQ(vocabulary.back(), "term1499");
}

// A busy page that cannot give the text before its caret while the shortcut goes down, or shows its page
// rather than its field meanwhile, is read again before the words go in: they join "Dear team," with a
// space, lower-cased, as they would have then.
TEST(DictationDeliveryTests, AFieldThatAnswersTooLateAtKeyDownIsReadAgainForTheJoiningSpace) {
    for (const auto error : {platform::AccessibilityError::failure, platform::AccessibilityError::noValue}) {
        SCOPED_TRACE(static_cast<int>(error));
        testing::ControllerRig rig;
        rig.speech->answer("Ship the harbour plans today");
        rig.field->text = "Dear team,";
        rig.field->selection.reset();
        rig.field->selectionError = error;
        rig.field->settable = false;
        rig.start();
        rig.holdDown();
        ASSERT_EQ(rig.nextState(), State(State::Listening{-160, false}));
        rig.waitForDestinationRead();
        rig.field->selection = platform::AccessibleTextRange{10, 0};
        rig.field->settable = true;
        rig.speak(16000);
        rig.clock->advance(1s);
        rig.holdUp();
        EXPECT_EQ(rig.nextState(), State(State::Transcribing{WorkStage::speech}));
        EXPECT_EQ(rig.nextState(), State(State::Pasted{29, std::nullopt}));
        EXPECT_EQ(rig.field->text, std::optional<std::string>("Dear team, ship the harbour plans today"));
        EXPECT_TRUE(loggedDeliveryLine(rig, "destination read again in 0 ms: text before the caret read"));
    }
}

// A browser that started before the app switched the session's accessibility on shows nothing of its page:
// the first dictation into it says to restart it, and only the first; one started after says nothing.
TEST(DictationDeliveryTests, TheFirstDictationIntoABrowserStartedBeforeAccessibilityWasOnSaysToRestartIt) {
    for (const bool startedBefore : {true, false}) {
        SCOPED_TRACE(startedBefore);
        platform::AccessibilitySwitchedOn::record(startedBefore ? std::chrono::nanoseconds::max()
                                                                : std::chrono::nanoseconds(1));
        testing::ControllerRig rig;
        // This test's own process stands in for the browser: it has a start time to compare.
        rig.reader.applications->setFrontmost(
            platform::RunningApplication{"firefox-esr", ::getpid(), std::nullopt, std::nullopt});
        rig.field = nullptr;
        rig.start();
        for (const bool first : {true, false}) {
            EXPECT_EQ(dictateOnce(rig, false),
                      State(State::Pasted{12, startedBefore && first
                                                  ? std::optional<std::string>(
                                                        "Restart this browser so dictation can read it")
                                                  : std::nullopt}));
            rig.waitForRows(first ? 1 : 2);
        }
        EXPECT_EQ(loggedDeliveryLine(rig, "firefox-esr started before accessibility was switched on: it must "
                                          "be restarted"),
                  startedBefore);
    }
    platform::AccessibilitySwitchedOn::forget();
}

TEST(DictationDeliveryTests, AnotherFrontmostApplicationGetsACopy) {
    testing::ControllerRig rig;
    const auto editor = rig.focusApplication("com.example.editor");
    rig.start();
    rig.holdDown();
    ASSERT_EQ(rig.nextState(), State(State::Listening{-160, false}));
    rig.waitForDestinationRead();
    rig.speak(16000);
    rig.focusApplication("com.example.chat");
    rig.clock->advance(1s);
    rig.holdUp();
    EXPECT_EQ(rig.nextState(), State(State::Transcribing{WorkStage::speech}));
    EXPECT_EQ(rig.nextState(), State(State::Copied{12}));
    rig.waitForRows(1);
    EXPECT_EQ(rig.rows()[0].targetBundleID, "com.example.chat");
    EXPECT_EQ(testing::clipboardText(*rig.pasteboard), "Hello world.");
    EXPECT_TRUE(rig.keyboard->typed().empty());
    EXPECT_TRUE(
        loggedDeliveryLine(rig, "copied: frontmost com.example.chat is not key-down com.example.editor"));
    rig.passTime(1500ms);
    EXPECT_EQ(rig.nextState(), State(State::Idle{}));
}

// The window the dictation began in closed meanwhile: the desktop put another of the same application in
// front, which the words were never meant for.
TEST(DictationDeliveryTests, AKeyDownWindowThatIsGoneGetsACopy) {
    testing::ControllerRig rig;
    rig.focusApplication("com.example.editor");
    const std::int64_t keyDownProcess = rig.reader.applications->frontmost()->processIdentifier;
    rig.start();
    rig.holdDown();
    ASSERT_EQ(rig.nextState(), State(State::Listening{-160, false}));
    rig.waitForDestinationRead();
    rig.speak(16000);
    rig.reader.applications->terminate(keyDownProcess);
    rig.focusApplication("com.example.editor");
    rig.clock->advance(1s);
    rig.holdUp();
    EXPECT_EQ(rig.nextState(), State(State::Transcribing{WorkStage::speech}));
    EXPECT_EQ(rig.nextState(), State(State::Copied{12}));
    rig.waitForRows(1);
    EXPECT_EQ(testing::clipboardText(*rig.pasteboard), "Hello world.");
    EXPECT_TRUE(rig.keyboard->typed().empty());
    EXPECT_TRUE(loggedDeliveryLine(rig, "copied: the key-down window of com.example.editor is gone"));
}

TEST(DictationDeliveryTests, AFocusThatIsNoTextFieldIsPastedAndLeftOnTheClipboard) {
    testing::ControllerRig rig;
    const auto viewer = rig.focusApplication("com.example.viewer", false);
    rig.start();
    rig.holdDown();
    ASSERT_EQ(rig.nextState(), State(State::Listening{-160, false}));
    rig.waitForDestinationRead();
    rig.speak(16000);
    rig.clock->advance(1s);
    rig.holdUp();
    EXPECT_EQ(rig.nextState(), State(State::Transcribing{WorkStage::speech}));
    EXPECT_EQ(rig.nextState(), State(State::Copied{12}));
    EXPECT_EQ(rig.keyboard->typed().size(), 1u);
    EXPECT_EQ(testing::clipboardText(*rig.pasteboard), "Hello world.");
}

TEST(DictationDeliveryTests, APasteTheFieldIgnoresIsACopyLeftOnTheClipboard) {
    testing::ControllerRig rig;
    rig.fieldIgnoresPaste = true;
    rig.pasteboard->write({platform::PasteboardItem{{{platform::Pasteboard::plainTextType, "earlier"}}}});
    rig.start();
    rig.holdDown();
    ASSERT_EQ(rig.nextState(), State(State::Listening{-160, false}));
    rig.waitForDestinationRead();
    rig.speak(16000);
    rig.clock->advance(1s);
    rig.holdUp();
    EXPECT_EQ(rig.nextState(), State(State::Transcribing{WorkStage::speech}));
    EXPECT_EQ(rig.nextState(), State(State::Copied{12}));
    rig.waitForRows(1);
    EXPECT_EQ(rig.rows()[0].cleanText, "Hello world.");
    EXPECT_EQ(rig.keyboard->typed().size(), 1u);
    EXPECT_TRUE(loggedDeliveryLine(rig, "copied: the paste left the field unchanged"));
    // An ordinary entry, which the paste's restore does not take away.
    Paster::waitForRestores();
    const platform::PasteboardItem copy{{{platform::Pasteboard::plainTextType, "Hello world."}}};
    EXPECT_EQ(rig.pasteboard->items(), std::vector{copy});
}

// Words that reach the field without their first characters are not reported as delivered: they are left
// on the clipboard as a copy.
TEST(DictationDeliveryTests, WordsTheFieldShowsOnlyInPartAreACopyLeftOnTheClipboard) {
    testing::ControllerRig rig;
    rig.fieldLosesFirstBytes = 3;
    rig.start();
    rig.holdDown();
    ASSERT_EQ(rig.nextState(), State(State::Listening{-160, false}));
    rig.waitForDestinationRead();
    rig.speak(16000);
    rig.clock->advance(1s);
    rig.holdUp();
    EXPECT_EQ(rig.nextState(), State(State::Transcribing{WorkStage::speech}));
    EXPECT_EQ(rig.nextState(), State(State::Copied{12}));
    EXPECT_EQ(rig.field->text, "lo world.");
    EXPECT_TRUE(loggedDeliveryLine(rig, "copied: the field shows only part of the words"));
    Paster::waitForRestores();
    EXPECT_EQ(testing::clipboardText(*rig.pasteboard), "Hello world.");
}

// Where the clipboard tells who took its text, the paste waits for the field to take the words.
struct TakenPasteRig : testing::ControllerRig {
    TakenPasteRig() {
        pasteboard->setTellsTakes(true);
        pasterClock = clipboardClock;
        pasteboard->write({platform::PasteboardItem{{{platform::Pasteboard::plainTextType, "earlier"}}}});
    }

    // A hold as dictate(1.0) makes it, let go only once the field has been read: the paste's check compares
    // the field with what it held then, and a loaded machine may read it after the release.
    void dictateOverTheField() {
        holdDown();
        ASSERT_EQ(nextState(), State(State::Listening{-160, false}));
        waitForDestinationRead();
        speak(16000);
        clock->advance(1s);
        holdUp();
    }

    // Moves the paster's time on by `duration` once its wait for the field is parked.
    void passClipboardTime(platform::Clock::Duration duration) {
        ASSERT_TRUE(clipboardClock->waitForSleepers(1));
        clipboardClock->advance(duration);
    }

    std::shared_ptr<platform::ManualClock> clipboardClock = std::make_shared<platform::ManualClock>();
};

TEST(DictationDeliveryTests, ABusyFieldThatTakesThePasteLateGetsTheWordsBeforeTheEarlierClipboardComesBack) {
    TakenPasteRig rig;
    rig.fieldBusy = true;
    rig.start();
    rig.dictateOverTheField();
    EXPECT_EQ(rig.nextState(), State(State::Transcribing{WorkStage::speech}));
    rig.passClipboardTime(1500ms);
    ASSERT_TRUE(rig.clipboardClock->waitForSleepers(1));
    EXPECT_EQ(testing::clipboardText(*rig.pasteboard), "Hello world.");
    rig.takePaste();
    rig.passClipboardTime(10ms);
    EXPECT_EQ(rig.nextState(), State(State::Pasted{12, std::nullopt}));
    EXPECT_EQ(rig.field->text, "Hello world.");
    Paster::waitForRestores();
    EXPECT_EQ(testing::clipboardText(*rig.pasteboard), "earlier");
    rig.waitForRows(1);
    EXPECT_EQ(rig.rows()[0].cleanText, "Hello world.");
}

// A late paste still finds the words, never the earlier clipboard.
TEST(DictationDeliveryTests, APasteTheFieldNeverTakesIsACopyLeftOnTheClipboard) {
    TakenPasteRig rig;
    rig.fieldIgnoresPaste = true;
    rig.start();
    rig.dictateOverTheField();
    EXPECT_EQ(rig.nextState(), State(State::Transcribing{WorkStage::speech}));
    rig.passClipboardTime(3s);
    EXPECT_EQ(rig.nextState(), State(State::Copied{12}));
    EXPECT_TRUE(loggedDeliveryLine(rig, "copied: the application did not take the paste"));
    Paster::waitForRestores();
    EXPECT_EQ(testing::clipboardText(*rig.pasteboard), "Hello world.");
    rig.waitForRows(1);
    EXPECT_EQ(rig.rows()[0].cleanText, "Hello world.");
}

// The same words said again and again into one field: the last characters a read holds look as they did
// before the paste, but the cursor has moved on, so the words are pasted, not also copied.
TEST(DictationDeliveryTests, TheSameWordsPastedAgainIntoALongFieldArePasted) {
    TakenPasteRig rig;
    std::string repeated = "Notes:";
    while (repeated.size() < 400) {
        repeated += " Hello world.";
    }
    rig.field->text = repeated;
    rig.field->selection =
        platform::AccessibleTextRange{static_cast<std::int64_t>(platform::utf16Length(repeated)), 0};
    rig.start();
    rig.dictateOverTheField();
    EXPECT_EQ(rig.nextState(), State(State::Transcribing{WorkStage::speech}));
    EXPECT_EQ(rig.nextState(), State(State::Pasted{13, std::nullopt}));
    EXPECT_EQ(rig.field->text, repeated + " Hello world.");
    rig.passClipboardTime(200ms);
    Paster::waitForRestores();
    EXPECT_EQ(testing::clipboardText(*rig.pasteboard), "earlier");
}

// A terminal program that reads without echo leaves the terminal's text as it was, though it got the words.
TEST(DictationDeliveryTests, AFieldThatTookThePasteWithoutShowingItIsPasted) {
    TakenPasteRig rig;
    rig.focusApplication("lxterminal");
    rig.fieldShowsPaste = false;
    rig.start();
    rig.dictateOverTheField();
    EXPECT_EQ(rig.nextState(), State(State::Transcribing{WorkStage::speech}));
    // A terminal's short line drops its final period.
    EXPECT_EQ(rig.nextState(), State(State::Pasted{11, std::nullopt}));
    rig.passClipboardTime(200ms);
    Paster::waitForRestores();
    EXPECT_EQ(testing::clipboardText(*rig.pasteboard), "earlier");
    rig.waitForRows(1);
}

// Where the clipboard cannot tell who took the words (a compositor's keyboard typed them), the terminal's
// unchanged line says nothing either: its program may read without echo. The words are pasted, not copied.
TEST(DictationDeliveryTests, ATerminalLineLeftUnchangedIsPastedWhereTheClipboardCannotTell) {
    testing::ControllerRig rig;
    rig.focusApplication("lxterminal");
    rig.fieldShowsPaste = false;
    rig.pasteboard->write({platform::PasteboardItem{{{platform::Pasteboard::plainTextType, "earlier"}}}});
    rig.start();
    rig.holdDown();
    ASSERT_EQ(rig.nextState(), State(State::Listening{-160, false}));
    rig.waitForDestinationRead();
    rig.speak(16000);
    rig.clock->advance(1s);
    rig.holdUp();
    EXPECT_EQ(rig.nextState(), State(State::Transcribing{WorkStage::speech}));
    EXPECT_EQ(rig.nextState(), State(State::Pasted{11, std::nullopt}));
    rig.waitForRows(1);
    Paster::waitForRestores();
    EXPECT_EQ(testing::clipboardText(*rig.pasteboard), "earlier");
}
// A browser fetches the clipboard as the paste keys arrive and its busy page reads it again when it gets to
// the paste: the earlier clipboard waits until the field shows the words.
TEST(DictationDeliveryTests, AFieldThatFetchedThePasteEarlyGetsTheWordsBeforeTheEarlierClipboardComesBack) {
    TakenPasteRig rig;
    rig.fieldBusy = true;
    rig.start();
    rig.dictateOverTheField();
    EXPECT_EQ(rig.nextState(), State(State::Transcribing{WorkStage::speech}));
    // The browser's early fetch, which puts nothing in the field.
    ASSERT_TRUE(rig.clipboardClock->waitForSleepers(1));
    rig.pasteboard->take();
    rig.passClipboardTime(1s);
    ASSERT_TRUE(rig.clipboardClock->waitForSleepers(1));
    EXPECT_EQ(testing::clipboardText(*rig.pasteboard), "Hello world.");
    rig.takePaste();
    rig.passClipboardTime(25ms);
    EXPECT_EQ(rig.nextState(), State(State::Pasted{12, std::nullopt}));
    EXPECT_EQ(rig.field->text, "Hello world.");
    Paster::waitForRestores();
    EXPECT_EQ(testing::clipboardText(*rig.pasteboard), "earlier");
    rig.waitForRows(1);
}

// Fetched but never shown in a field that can be read, the words may still be pasted late: they stay.
TEST(DictationDeliveryTests, AFieldThatFetchedThePasteButNeverShowedItIsACopyLeftOnTheClipboard) {
    TakenPasteRig rig;
    rig.fieldBusy = true;
    rig.start();
    rig.dictateOverTheField();
    EXPECT_EQ(rig.nextState(), State(State::Transcribing{WorkStage::speech}));
    ASSERT_TRUE(rig.clipboardClock->waitForSleepers(1));
    rig.pasteboard->take();
    rig.passClipboardTime(3s);
    EXPECT_EQ(rig.nextState(), State(State::Copied{12}));
    EXPECT_TRUE(loggedDeliveryLine(rig, "copied: the application did not take the paste"));
    Paster::waitForRestores();
    EXPECT_EQ(testing::clipboardText(*rig.pasteboard), "Hello world.");
    rig.waitForRows(1);
}

TEST(DictationDeliveryTests, APasteWithoutKeystrokesCopiesAndKeepsTheDictation) {
    testing::ControllerRig rig;
    rig.keyboard->setAvailable(false);
    rig.start();
    EXPECT_EQ(dictateOnce(rig, false), State(State::Copied{12}));
    rig.waitForRows(1);
    EXPECT_EQ(rig.rows()[0].cleanText, "Hello world.");
    EXPECT_EQ(testing::clipboardText(*rig.pasteboard), "Hello world.");
}

// Where the keyboard tells why it sends no keys (the desktop's prompt was refused), the copy says so, and
// stays long enough to read: as long as a failure's text, longer for a long sentence.
TEST(DictationDeliveryTests, ACopyForWantOfKeystrokesCarriesTheKeyboardsReasonLongEnoughToRead) {
    const struct {
        const char* reason;
        std::chrono::milliseconds shown;
    } cases[] = {
        {"The prompt was refused.", 3000ms},
        // 20 words.
        {"Typing into other apps was not allowed in the desktop's Remote desktop dialog. It asks again at "
         "your next dictation.",
         5000ms},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.reason);
        testing::ControllerRig rig;
        rig.keyboard->setAvailable(false);
        rig.keyboard->setUnavailableReason(item.reason);
        rig.start();
        EXPECT_EQ(dictateOnce(rig, false), State(State::Copied{12, item.reason}));
        rig.waitForRows(1);
        EXPECT_EQ(testing::clipboardText(*rig.pasteboard), "Hello world.");
        EXPECT_FALSE(rig.clock->waitForSleeperDue(item.shown - 1ms, 300ms));
        rig.passTime(item.shown);
        EXPECT_EQ(rig.nextState(), State(State::Idle{}));
    }
}

TEST(DictationDeliveryTests, OnlyFillersEndWithNothingHeardAndNothingStored) {
    for (const bool cleanup : {false, true}) {
        testing::ControllerRig rig;
        rig.setCleanup(cleanup);
        rig.speech->answer("Um, uh.");
        rig.cloudService.script("/v1/clean", {FakeCloudService::json(R"({"text":""})")});
        rig.start();
        EXPECT_EQ(dictateOnce(rig, cleanup),
                  State(State::Failed{"Didn't hear anything. Check your microphone."}));
        rig.passTime(3s);
        EXPECT_EQ(rig.nextState(), State(State::Idle{}));
        EXPECT_TRUE(rig.rows().empty());
        if (cleanup) {
            EXPECT_EQ(cleanBody(rig)["text"], "");
        }
    }
}

TEST(DictationDeliveryTests, AStoreWriteOutlastingTheResetBringsIdleBackOnceItEnds) {
    testing::ControllerRig rig;
    rig.records->holdWrites();
    rig.start();
    EXPECT_EQ(dictateOnce(rig, false), State(State::Pasted{12, std::nullopt}));
    ASSERT_TRUE(rig.records->waitForHeldWrite());
    rig.passTime(500ms);
    // The reset found the controller still storing the dictation and left "pasted" shown: the end of the
    // write brings Idle back, once.
    rig.records->releaseWrites();
    rig.waitForRows(1);
    EXPECT_EQ(rig.nextState(), State(State::Idle{}));
    rig.controller->announceCopied(3);
    EXPECT_EQ(rig.nextState(), State(State::Copied{3}));
}

TEST(DictationDeliveryTests, ANegativeServerTimingIsStoredAsAbsent) {
    testing::ControllerRig rig;
    rig.setCleanup(true);
    rig.cloudService.script("/v1/clean",
                            {FakeCloudService::json(R"({"text":"Hello world."})",
                                                    {{"Server-Timing", "total;dur=-5, upstream;dur=3"}})});
    rig.start();
    EXPECT_EQ(dictateOnce(rig, true), State(State::Pasted{12, std::nullopt}));
    rig.waitForRows(1);
    EXPECT_EQ(rig.rows()[0].serverMs, std::nullopt);
    EXPECT_EQ(rig.rows()[0].upstreamMs, 3);
}

TEST(DictationDeliveryTests, ASpeechEngineFailureStoresNothing) {
    testing::ControllerRig rig;
    rig.speech->fail(std::make_exception_ptr(SpeechEngineError::notReady()));
    rig.start();
    EXPECT_EQ(dictateOnce(rig, false), State(State::Failed{"Transcription failed"}));
    rig.passTime(3s);
    EXPECT_EQ(rig.nextState(), State(State::Idle{}));
    EXPECT_TRUE(rig.rows().empty());
}

} // namespace
} // namespace tamsel
