#include "Core/Dictation/Delivery/Paster.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "Core/Dictation/Delivery/PasteChord.h"
#include "Platform/Foundation/CancellationError.h"
#include "Platform/Input/EventFlags.h"
#include "Platform/Input/KeysymChord.h"
#include "Platform/Input/XwaylandRoad.h"
#include "Platform/Testing/FakeDeliveryServices.h"
#include "Platform/Testing/ManualClock.h"
#include "tests/Support/WaitUntil.h"

namespace tamsel {
namespace {

using namespace std::chrono_literals;
using platform::PasteboardItem;

struct PasterFakes {
    std::shared_ptr<platform::FakePasteboard> pasteboard = std::make_shared<platform::FakePasteboard>();
    std::shared_ptr<platform::FakeSyntheticKeyboard> keyboard =
        std::make_shared<platform::FakeSyntheticKeyboard>();
    std::shared_ptr<platform::FakeRunningApplications> applications =
        std::make_shared<platform::FakeRunningApplications>();
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();

    std::shared_ptr<platform::FakePasteboard> primary = std::make_shared<platform::FakePasteboard>();

    Paster::Services services() const { return {pasteboard, keyboard, applications, clock, primary}; }

    // Lets the pending restore run.
    void passRestoreDelay() {
        ASSERT_TRUE(clock->waitForSleepers(1));
        clock->advance(200ms);
        Paster::waitForRestores();
    }

    // Clipboards that tell who took their text, and an application in front that takes the text from the
    // one its chord pastes as the keystroke arrives, unless it is busy.
    void tellTakes() {
        pasteboard->setTellsTakes(true);
        primary->setTellsTakes(true);
        keyboard->setReceiver([this](const platform::KeysymChord& chord) {
            if (!busy) {
                (chord.keysym == platform::Keysyms::insert ? primary : pasteboard)->take();
            }
        });
    }

    // Lets the restore's wait for the application move on by `duration`.
    void passTime(platform::Clock::Duration duration) {
        ASSERT_TRUE(clock->waitForSleepers(1));
        clock->advance(duration);
    }

    bool busy = false;
};

PasteboardItem plainText(const std::string& text) {
    return PasteboardItem{{{platform::Pasteboard::plainTextType, text}}};
}

PasteboardItem transientText(const std::string& text) {
    return PasteboardItem{{{platform::Pasteboard::plainTextType, text},
                           {Paster::transientType, ""},
                           {Paster::passwordManagerHintType, "secret"}}};
}

const PasteboardItem richItem{{{"text/html", "<b>earlier</b>"},
                               {platform::Pasteboard::plainTextType, "earlier"},
                               {"image/png", std::string("\x89PNG\0\1", 6)}}};

// The earlier contents come back as they were, unmarked: a clipboard history keeps the user's own.
TEST(PasterTests, PastesAsATransientEntryAndPutsTheEarlierContentsBackAsTheyWere) {
    PasterFakes fakes;
    fakes.pasteboard->write({richItem});
    Paster::paste("hi", false, fakes.services());
    EXPECT_EQ(fakes.pasteboard->items(), std::vector{transientText("hi")});
    EXPECT_EQ(fakes.keyboard->typed(),
              (std::vector<platform::KeysymChord>{{platform::Keysyms::v, platform::EventFlags::control}}));
    fakes.passRestoreDelay();
    EXPECT_EQ(fakes.pasteboard->items(), std::vector{richItem});
}

// Where the clipboard tells, the earlier contents wait for the application to take the text.
TEST(PasterTests, TheEarlierContentsComeBackOnceTheApplicationTookTheText) {
    PasterFakes fakes;
    fakes.tellTakes();
    fakes.pasteboard->write({richItem});
    const Paster::Receipt receipt = Paster::paste("hi", false, fakes.services());
    EXPECT_EQ(receipt.wait(), Paster::Uptake::taken);
    // Still no sooner than 0.2 s after the keystroke.
    EXPECT_EQ(fakes.pasteboard->items(), std::vector{transientText("hi")});
    fakes.passRestoreDelay();
    EXPECT_EQ(fakes.pasteboard->items().front().types.front(), richItem.types.front());
}

TEST(PasterTests, ABusyApplicationTakesTheTextLateAndOnlyThenTheEarlierContentsComeBack) {
    PasterFakes fakes;
    fakes.tellTakes();
    fakes.busy = true;
    fakes.pasteboard->write({plainText("earlier")});
    const Paster::Receipt receipt = Paster::paste("hi", false, fakes.services());
    fakes.passTime(1500ms);
    ASSERT_TRUE(fakes.clock->waitForSleepers(1));
    EXPECT_FALSE(receipt.isKnown());
    EXPECT_EQ(fakes.pasteboard->take(), std::vector{transientText("hi")});
    fakes.passTime(10ms);
    EXPECT_EQ(receipt.wait(), Paster::Uptake::taken);
    Paster::waitForRestores();
    EXPECT_EQ(fakes.pasteboard->items(), std::vector{plainText("earlier")});
}

// A paste the application takes after all, however late, gets the words and never the earlier contents.
TEST(PasterTests, TextTheApplicationNeverTakesStaysOnTheClipboard) {
    PasterFakes fakes;
    fakes.tellTakes();
    fakes.busy = true;
    fakes.pasteboard->write({plainText("earlier")});
    fakes.primary->write({plainText("selected earlier")});
    fakes.applications->setFrontmost(platform::RunningApplication{"XTerm", 7, {}, {}});
    const Paster::Receipt receipt = Paster::paste("hi", false, fakes.services());
    fakes.passTime(2999ms);
    ASSERT_TRUE(fakes.clock->waitForSleepers(1));
    EXPECT_FALSE(receipt.isKnown());
    fakes.passTime(1ms);
    EXPECT_EQ(receipt.wait(), Paster::Uptake::notTaken);
    Paster::waitForRestores();
    EXPECT_EQ(fakes.clock->sleeperCount(), 0u);
    EXPECT_EQ(fakes.pasteboard->items(), std::vector{transientText("hi")});
    EXPECT_EQ(fakes.primary->take(), std::vector{transientText("hi")});
}

// A desktop that serves the paste from a copy of its own (mutter, to its X clients) shows no take: the field
// showing the words is one, and the earlier contents come back.
TEST(PasterTests, AFieldThatShowsTheWordsTookThemThoughNoTakeWasSeen) {
    PasterFakes fakes;
    fakes.tellTakes();
    fakes.busy = true;
    fakes.pasteboard->write({plainText("earlier")});
    std::atomic<bool> shown = false;
    const Paster::Receipt receipt =
        Paster::paste("hi", false, fakes.services(), [&shown] { return shown.load(); });
    fakes.passTime(100ms);
    ASSERT_TRUE(fakes.clock->waitForSleepers(1));
    EXPECT_FALSE(receipt.isKnown());
    shown = true;
    fakes.passTime(25ms);
    ASSERT_TRUE(testing::waitUntil([&] { return receipt.isKnown(); }, 10s));
    EXPECT_EQ(receipt.wait(), Paster::Uptake::taken);
    fakes.passRestoreDelay();
    Paster::waitForRestores();
    EXPECT_EQ(fakes.pasteboard->items().front().types.front(), plainText("earlier").types.front());
}

TEST(PasterTests, AnXtermTakesTheTextFromThePrimarySelectionAndAClipboardReadDoesNotCount) {
    PasterFakes fakes;
    fakes.tellTakes();
    fakes.busy = true;
    fakes.applications->setFrontmost(platform::RunningApplication{"XTerm", 7, {}, {}});
    fakes.pasteboard->write({plainText("earlier")});
    const Paster::Receipt receipt = Paster::paste("ls", false, fakes.services());
    fakes.pasteboard->take();
    fakes.passTime(10ms);
    ASSERT_TRUE(fakes.clock->waitForSleepers(1));
    EXPECT_FALSE(receipt.isKnown());
    fakes.primary->take();
    fakes.passTime(10ms);
    EXPECT_EQ(receipt.wait(), Paster::Uptake::taken);
    fakes.passTime(200ms);
    Paster::waitForRestores();
    EXPECT_EQ(fakes.pasteboard->items().front().types.front(), plainText("earlier").types.front());
}

// The application then pastes what that program wrote, not the words: nothing tells where they went.
TEST(PasterTests, AWriteOfAnotherProgramBeforeTheApplicationTookTheTextStays) {
    PasterFakes fakes;
    fakes.tellTakes();
    fakes.busy = true;
    fakes.pasteboard->write({plainText("earlier")});
    const Paster::Receipt receipt = Paster::paste("hi", false, fakes.services());
    fakes.pasteboard->write({plainText("copied by someone")});
    fakes.passTime(10ms);
    EXPECT_EQ(receipt.wait(), Paster::Uptake::unknown);
    fakes.passTime(200ms);
    Paster::waitForRestores();
    EXPECT_EQ(fakes.pasteboard->items(), std::vector{plainText("copied by someone")});
}

TEST(PasterTests, ACopyMadeMeanwhileStays) {
    PasterFakes fakes;
    fakes.pasteboard->write({plainText("earlier")});
    Paster::paste("hi", false, fakes.services());
    fakes.pasteboard->write({plainText("copied by someone")});
    fakes.passRestoreDelay();
    EXPECT_EQ(fakes.pasteboard->items(), std::vector{plainText("copied by someone")});
}

TEST(PasterTests, AnEmptyClipboardComesBackEmpty) {
    PasterFakes fakes;
    Paster::paste("hi", false, fakes.services());
    fakes.passRestoreDelay();
    EXPECT_EQ(fakes.pasteboard->items(), std::vector<PasteboardItem>{});
}

TEST(PasterTests, KeepOnClipboardLeavesOnlyTheText) {
    PasterFakes fakes;
    fakes.pasteboard->write({richItem});
    Paster::paste("hi", true, fakes.services());
    EXPECT_EQ(fakes.clock->sleeperCount(), 0u);
    Paster::waitForRestores();
    EXPECT_EQ(fakes.pasteboard->items(), std::vector{plainText("hi")});
}

// The keyboard finds the key of "v" on its own keymap (the X11 one's tests type on other layouts).
TEST(PasterTests, TerminalsGetCtrlShiftV) {
    PasterFakes fakes;
    fakes.applications->setFrontmost(platform::RunningApplication{"org.gnome.Terminal", 7, {}, {}});
    Paster::paste("ls", true, fakes.services());
    fakes.applications->setFrontmost(platform::RunningApplication{"gedit", 8, {}, {}});
    Paster::paste("ls", true, fakes.services());
    namespace flags = platform::EventFlags;
    EXPECT_EQ(fakes.keyboard->typed(),
              (std::vector<platform::KeysymChord>{{platform::Keysyms::v, flags::control | flags::shift},
                                                  {platform::Keysyms::v, flags::control}}));
}

struct ChordCase {
    std::optional<std::string> application;
    PasteChord expected;
};

TEST(PasterTests, EachTerminalGetsTheChordItPastesWith) {
    namespace flags = platform::EventFlags;
    const PasteChord ctrlV{PasteChord::Key::v, flags::control, false};
    const PasteChord ctrlShiftV{PasteChord::Key::v, flags::control | flags::shift, false};
    const PasteChord shiftInsert{PasteChord::Key::insert, flags::shift, true};
    const std::vector<ChordCase> cases{
        // By application id and by window class.
        {"org.gnome.Terminal", ctrlShiftV},
        {"Gnome-terminal", ctrlShiftV},
        {"Xfce4-terminal", ctrlShiftV},
        {"org.kde.konsole", ctrlShiftV},
        {"konsole", ctrlShiftV},
        {"com.gexperts.Tilix", ctrlShiftV},
        {"Tilix", ctrlShiftV},
        {"kitty", ctrlShiftV},
        {"Alacritty", ctrlShiftV},
        {"Terminator", ctrlShiftV},
        {"foot", ctrlShiftV},
        {"Lxterminal", ctrlShiftV},
        {"XTerm", shiftInsert},
        {"UXTerm", shiftInsert},
        {"URxvt", shiftInsert},
        // A terminal without an entry of its own keeps the terminals' usual chord.
        {"com.mitchellh.ghostty", ctrlShiftV},
        {"gedit", ctrlV},
        {std::nullopt, ctrlV},
    };
    for (const ChordCase& item : cases) {
        EXPECT_EQ(PasteChord::forApplication(item.application), item.expected)
            << item.application.value_or("(none)");
    }
}

TEST(PasterTests, AnXtermGetsShiftInsertAndBothSelectionsComeBack) {
    PasterFakes fakes;
    fakes.applications->setFrontmost(platform::RunningApplication{"XTerm", 7, {}, {}});
    fakes.pasteboard->write({richItem});
    fakes.primary->write({plainText("selected earlier")});
    Paster::paste("ls", false, fakes.services());
    EXPECT_EQ(fakes.pasteboard->items(), std::vector{transientText("ls")});
    EXPECT_EQ(fakes.primary->items(), std::vector{transientText("ls")});
    namespace flags = platform::EventFlags;
    EXPECT_EQ(fakes.keyboard->typed(),
              (std::vector<platform::KeysymChord>{{platform::Keysyms::insert, flags::shift}}));
    fakes.passRestoreDelay();
    EXPECT_EQ(fakes.pasteboard->items().front().types.front(), richItem.types.front());
    const PasteboardItem selected = plainText("selected earlier");
    EXPECT_EQ(fakes.primary->items(), std::vector{selected});

    // Kept on the clipboard, the text still leaves the primary selection; a selection made meanwhile stays.
    Paster::paste("kept", true, fakes.services());
    EXPECT_EQ(fakes.primary->items(), std::vector{transientText("kept")});
    fakes.passRestoreDelay();
    EXPECT_EQ(fakes.pasteboard->items(), std::vector{plainText("kept")});
    EXPECT_EQ(fakes.primary->items(), std::vector{selected});
    Paster::paste("again", false, fakes.services());
    fakes.primary->write({plainText("selected meanwhile")});
    fakes.passRestoreDelay();
    EXPECT_EQ(fakes.primary->items(), std::vector{plainText("selected meanwhile")});
    // Other applications leave the primary selection alone.
    fakes.applications->setFrontmost(platform::RunningApplication{"gedit", 8, {}, {}});
    const int writes = fakes.primary->writeCount();
    Paster::paste("hi", false, fakes.services());
    fakes.passRestoreDelay();
    EXPECT_EQ(fakes.primary->writeCount(), writes);
}

TEST(PasterTests, EmptyTextAndAMissingEventSourceLeaveTheClipboardAlone) {
    PasterFakes fakes;
    fakes.pasteboard->write({plainText("earlier")});
    Paster::paste("", false, fakes.services());
    Paster::copy("", fakes.services());
    fakes.keyboard->setAvailable(false);
    try {
        Paster::paste("hi", false, fakes.services());
        ADD_FAILURE() << "no failure";
    } catch (const Paster::Failure& failure) {
        EXPECT_EQ(failure.code(), Paster::Failure::Code::noEventSource);
    }
    EXPECT_EQ(fakes.pasteboard->writeCount(), 1);
    EXPECT_TRUE(fakes.keyboard->typed().empty());
    Paster::copy("copied", fakes.services());
    EXPECT_EQ(fakes.pasteboard->items(), std::vector{plainText("copied")});
}

// A window of the app's own Xwayland reads that server's clipboard: the paste goes there, with its keys.
// The earlier contents are read from the session's clipboard where the road names it, whole, and go back
// there; the server's gets its own back where the compositor does not take it over (as it does while it
// serves that server). Else they come from the server's and go back there. A server whose keys cannot be sent
// leaves the paste to the session's keyboard.
TEST(PasterTests, AnXClientOfXwaylandGetsThePasteThroughThatServersClipboardAndKeys) {
    const struct {
        bool focused;
        bool xKeysAvailable;
        bool sessionClipboardNamed;
        bool throughXwayland;
    } cases[] = {{true, true, false, true},
                 {true, true, true, true},
                 {false, true, true, false},
                 {true, false, true, false}};
    for (const auto& testCase : cases) {
        PasterFakes fakes;
        PasterFakes x11;
        x11.keyboard->setAvailable(testCase.xKeysAvailable);
        // The server's clipboard holds the compositor's copy of the session's, in fewer formats.
        fakes.pasteboard->write({richItem});
        x11.pasteboard->write({plainText("earlier")});
        Paster::Services services = fakes.services();
        services.xwayland = std::make_shared<const platform::XwaylandRoad>(platform::XwaylandRoad{
            x11.pasteboard, testCase.sessionClipboardNamed ? fakes.pasteboard : nullptr, x11.keyboard,
            x11.applications, [focused = testCase.focused] { return focused; }});
        const Paster::Receipt receipt = Paster::paste("hi", false, services);
        EXPECT_EQ(receipt.road(), testCase.throughXwayland ? platform::TextRoad::xwaylandPaste
                                                           : platform::TextRoad::x11Paste);
        PasterFakes& taken = testCase.throughXwayland ? x11 : fakes;
        PasterFakes& passed = testCase.throughXwayland ? fakes : x11;
        EXPECT_EQ(taken.pasteboard->items(), std::vector{transientText("hi")})
            << testCase.focused << testCase.xKeysAvailable;
        EXPECT_EQ(taken.keyboard->typed().size(), 1u);
        EXPECT_TRUE(passed.keyboard->typed().empty());
        const bool sessionRestored = testCase.throughXwayland && testCase.sessionClipboardNamed;
        ASSERT_TRUE(fakes.clock->waitForSleepers(1));
        fakes.clock->advance(200ms);
        if (sessionRestored) {
            // No compositor here takes the server's clipboard over: it gets its own earlier contents back.
            ASSERT_TRUE(fakes.clock->waitForSleepers(1));
            EXPECT_EQ(x11.pasteboard->items(), std::vector{transientText("hi")});
            fakes.clock->advance(500ms);
        }
        Paster::waitForRestores();
        EXPECT_EQ(fakes.pasteboard->items(), std::vector{richItem});
        EXPECT_EQ(fakes.pasteboard->writeCount(), !testCase.throughXwayland ? 3 : sessionRestored ? 2 : 1);
        EXPECT_EQ(x11.pasteboard->items(), std::vector{plainText("earlier")});
        EXPECT_EQ(x11.pasteboard->writeCount(), testCase.throughXwayland ? 3 : 1);
    }
}

// Stands for a compositor that serves its Xwayland: whatever the session's clipboard gets, that server's
// gets as its copy.
class HandedOnClipboard final : public platform::Pasteboard {
public:
    HandedOnClipboard(std::shared_ptr<platform::FakePasteboard> session,
                      std::shared_ptr<platform::FakePasteboard> copy)
        : session_(std::move(session)), copy_(std::move(copy)) {}
    std::vector<PasteboardItem> items() override { return session_->items(); }
    void write(const std::vector<PasteboardItem>& items) override {
        session_->write(items);
        copy_->write({plainText("handed on")});
    }
    std::int64_t changeCount() override { return session_->changeCount(); }

private:
    const std::shared_ptr<platform::FakePasteboard> session_;
    const std::shared_ptr<platform::FakePasteboard> copy_;
};

// Where the compositor takes the server's clipboard over as the session's comes back, the server is left
// to it: never written again with its own fewer formats, which would come back to the session.
TEST(PasterTests, AServerTheCompositorServesIsLeftToItOnceTheSessionsClipboardIsBack) {
    PasterFakes fakes;
    PasterFakes x11;
    fakes.pasteboard->write({richItem});
    x11.pasteboard->write({plainText("earlier")});
    Paster::Services services = fakes.services();
    services.xwayland = std::make_shared<const platform::XwaylandRoad>(platform::XwaylandRoad{
        x11.pasteboard, std::make_shared<HandedOnClipboard>(fakes.pasteboard, x11.pasteboard), x11.keyboard,
        x11.applications, [] { return true; }});
    EXPECT_EQ(Paster::paste("hi", false, services).road(), platform::TextRoad::xwaylandPaste);
    fakes.passRestoreDelay();
    EXPECT_EQ(fakes.pasteboard->items(), std::vector{richItem});
    EXPECT_EQ(x11.pasteboard->items(), std::vector{plainText("handed on")});
    EXPECT_EQ(x11.pasteboard->writeCount(), 3);
}

// A keyboard that types text key by key through a portal whose session shares no clipboard, and that a
// long text would take a second to go through.
class SlowTypingKeyboard final : public platform::SyntheticKeyboard {
public:
    bool isAvailable() override { return true; }
    void type(const platform::KeysymChord& chord) override {
        chords.push_back(chord);
        if (onChord) {
            onChord();
        }
    }
    TextTyping typeText(const std::string& text) override {
        typedText += text;
        return TextTyping::typed;
    }
    bool pastesSooner(const std::string& text) override { return text.size() > 10; }
    platform::TextRoad typingRoad() const override { return platform::TextRoad::portalTyping; }
    std::optional<bool> portalClipboardShared() override { return false; }

    std::vector<platform::KeysymChord> chords;
    std::string typedText;
    // The focused window's answer to a chord.
    std::function<void()> onChord;
};

// A long text for a Wayland window on GNOME goes on the clipboard of the app's Xwayland, which mutter hands
// on to its Wayland windows, and the portal's keys paste it; the earlier contents come back once the
// window has read it. Where mutter does not take that clipboard over, nothing is pasted: the clipboard
// comes back at once and the text is typed key by key. A short one is typed in either case, and so is one
// for a window whose application, and so its chord, is unknown (a terminal may take Ctrl+V as a key).
TEST(PasterTests, ALongTextIsPastedFromXwaylandsClipboardWhereTheCompositorHandsItOn) {
    const std::string longText = "Order 48 blue folders.";
    const struct {
        const char* name;
        std::string text;
        bool handedOn;
        bool applicationKnown;
        bool pasted;
    } cases[] = {
        {"handed on", longText, true, true, true},
        {"not handed on", longText, false, true, false},
        {"short", "Order 48.", true, true, false},
        {"application unknown", longText, true, false, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PasterFakes fakes;
        if (testCase.applicationKnown) {
            fakes.applications->setFrontmost(platform::RunningApplication{"org.gnome.TextEditor", 8, {}, {}});
        }
        PasterFakes x11;
        const auto keyboard = std::make_shared<SlowTypingKeyboard>();
        x11.pasteboard->write({richItem});
        Paster::Services services = fakes.services();
        services.keyboard = keyboard;
        std::atomic<int> reads = 0;
        std::atomic<std::int64_t> readWrite = -1;
        // The window's paste reads the text once more.
        keyboard->onChord = [&] { ++reads; };
        services.xwayland = std::make_shared<const platform::XwaylandRoad>(platform::XwaylandRoad{
            x11.pasteboard, nullptr, x11.keyboard, x11.applications, [] { return false; },
            [&, handedOn = testCase.handedOn](std::int64_t changeCount, int wanted,
                                              std::chrono::milliseconds) {
                if (handedOn && readWrite != changeCount) {
                    readWrite = changeCount;
                    reads = 1;
                }
                return readWrite == changeCount && reads >= wanted;
            }});
        const Paster::Receipt receipt = Paster::paste(testCase.text, false, services);
        EXPECT_TRUE(fakes.pasteboard->items().empty());
        EXPECT_TRUE(x11.keyboard->typed().empty());
        if (!testCase.pasted) {
            EXPECT_EQ(receipt.road(), platform::TextRoad::portalTyping);
            EXPECT_EQ(keyboard->typedText, testCase.text);
            EXPECT_TRUE(keyboard->chords.empty());
            EXPECT_EQ(x11.pasteboard->items(), std::vector{richItem});
            continue;
        }
        EXPECT_EQ(receipt.road(), platform::TextRoad::xwaylandClipboardPaste);
        EXPECT_TRUE(keyboard->typedText.empty());
        EXPECT_EQ(keyboard->chords, (std::vector<platform::KeysymChord>{
                                        {platform::Keysyms::v, platform::EventFlags::control}}));
        EXPECT_EQ(x11.pasteboard->items(), std::vector{transientText(testCase.text)});
        EXPECT_EQ(receipt.wait(), Paster::Uptake::taken);
        fakes.passRestoreDelay();
        EXPECT_EQ(x11.pasteboard->items(), std::vector{richItem});
    }
}

// An X terminal on Xwayland shows itself to no accessibility bus: its chord comes from the server's own
// window, as in an X11 session, so an xterm gets Shift+Insert from the primary selection, not a Ctrl+V it
// would take as a key of its own.
TEST(PasterTests, AnXClientOfXwaylandGetsTheChordOfItsOwnWindow) {
    const PasteboardItem earlier = plainText("earlier");
    const struct {
        const char* windowClass;
        platform::KeysymChord chord;
        bool pastesPrimary;
    } cases[] = {
        {"XTerm", {platform::Keysyms::insert, platform::EventFlags::shift}, true},
        {"Lxterminal",
         {platform::Keysyms::v, platform::EventFlags::control | platform::EventFlags::shift},
         false},
        {"Gedit", {platform::Keysyms::v, platform::EventFlags::control}, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.windowClass);
        PasterFakes fakes;
        PasterFakes x11;
        x11.applications->setFrontmost(platform::RunningApplication{testCase.windowClass, 7, {}, {}});
        x11.primary->write({earlier});
        Paster::Services services = fakes.services();
        services.primarySelection = x11.primary;
        services.xwayland = std::make_shared<const platform::XwaylandRoad>(platform::XwaylandRoad{
            x11.pasteboard, nullptr, x11.keyboard, x11.applications, [] { return true; }});
        Paster::paste("ls", false, services);
        EXPECT_EQ(x11.keyboard->typed(), std::vector{testCase.chord});
        EXPECT_EQ(x11.primary->items(), std::vector{testCase.pastesPrimary ? transientText("ls") : earlier});
        fakes.passRestoreDelay();
    }
}

TEST(PasterTests, OfTwoQuickPastesOnlyTheLaterRestores) {
    PasterFakes fakes;
    fakes.pasteboard->write({plainText("earlier")});
    Paster::paste("one", false, fakes.services());
    Paster::paste("two", false, fakes.services());
    ASSERT_TRUE(fakes.clock->waitForSleepers(2));
    fakes.clock->advance(200ms);
    Paster::waitForRestores();
    // The later paste's snapshot held the first paste's text.
    PasteboardItem restored = transientText("one");
    EXPECT_EQ(fakes.pasteboard->items(), std::vector{restored});
}

// Deliveries go one at a time in the order they were handed in. One whose caller stops waiting (the app
// ending) still goes in its turn, and the next waits for it.
TEST(PasterTests, DeliveriesGoInTurnAndAStoppedWaitLeavesTheDeliveryItsTurn) {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    std::vector<std::string> went;
    std::stop_source stop;
    std::jthread first([&] {
        EXPECT_THROW(Paster::inTurn(
                         [&] {
                             std::unique_lock lock(mutex);
                             went.push_back("first starts");
                             changed.notify_all();
                             changed.wait(lock, [&] { return released; });
                             went.push_back("first ends");
                         },
                         stop.get_token()),
                     platform::CancellationError);
    });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 30s, [&] { return !went.empty(); }));
    }
    stop.request_stop();
    first.join();
    std::jthread second([&] {
        Paster::inTurn([&] {
            std::lock_guard lock(mutex);
            went.push_back("second");
        });
    });
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    second.join();
    EXPECT_EQ(went, (std::vector<std::string>{"first starts", "first ends", "second"}));
}

} // namespace
} // namespace tamsel
