// The tray item's menu offscreen, driven by the UI state: what each opening does, the entries and their
// actions, the recent dictations and the recording mark.
#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Testing/FakeDeliveryServices.h"
#include "Platform/Testing/ManualClock.h"
#include "TamselVoice/Views/StatusItem/StatusItem.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app {
namespace {

// Each test builds a tray item whose callbacks write into the fixture's counters and vectors,
// changes the UI state, and reads back the menu, its actions or the icon. No menu is popped up:
// the helpers emit the signal Qt sends just before showing one, so the handlers run within the
// call. Menu text is checked straight after such an opening, while the recording mark follows the
// state through the event loop and is checked only after events have been processed.
const platform::RunningApplication editor{
    "org.gnome.TextEditor", 200, std::nullopt, std::nullopt, platform::ActivationPolicy::regular, 0x600003};

class StatusItemTest : public testing::AppStateTest {
protected:
    // The application comes first because Qt needs one before any widget, and the item owns menus.
    // The frontmost editor has process 200 and the item's own process is 100, so the paste target
    // counts as another application.
    StatusItemTest() {
        testing::ensureOffscreenApplication();
        applications_->setFrontmost(editor);
        RePaste::Environment environment;
        environment.applications = applications_;
        // A focused text field makes a chosen dictation go out by paste; the submenu test relies
        // on this when it expects nothing copied.
        environment.focus = [] { return Destination::Focus::textField; };
        // The completion is called before returning, reporting success, so the paste is over
        // without waiting for a later callback.
        environment.paste = [this](const std::string& text, std::function<void(bool)> typed) {
            pasted_.push_back(text);
            typed(true);
        };
        environment.copy = [this](const std::string& text) { copied_.push_back(text); };
        environment.queue = &queue_;
        environment.clock = clock_;
        environment.ownProcess = 100;
        item_ = std::make_unique<StatusItem>(
            state_, [this] { calls_.push_back("openWindow"); }, [this] { calls_.push_back("toggleMeeting"); },
            [this] { calls_.push_back("openSettings"); }, nullptr, [this] { ++verifications_; },
            [this](std::int64_t chars) { announced_.push_back(chars); }, std::move(environment));
    }

    void openMenu() { Q_EMIT item_->menu()->aboutToShow(); }
    void openRecents() { Q_EMIT item_->recentsMenu()->aboutToShow(); }

    // Separators are actions too and take an index: Settings is 7, not 5.
    QAction* entry(int index) const { return item_->menu()->actions().at(index); }

    std::vector<std::string> recentTitles() const {
        std::vector<std::string> titles;
        for (QAction* action : item_->recentsMenu()->actions()) {
            titles.push_back(action->text().toStdString());
        }
        return titles;
    }

    void setDictations(const std::vector<std::string>& texts) {
        std::vector<Dictation> dictations;
        for (const std::string& text : texts) {
            Dictation dictation;
            dictation.id = platform::UUID::random();
            dictation.rawText = text;
            dictations.push_back(dictation);
        }
        state_.dictations.set(dictations);
    }

    // The id stays the same across calls, so going from recording to processing reads as one
    // meeting changing state, not as a second meeting. No value clears the active meeting.
    void setMeeting(std::optional<Meeting::State> meetingState) {
        if (!meetingState) {
            state_.activeMeeting.set(std::nullopt);
            return;
        }
        state_.activeMeeting.set(ActiveMeeting{meetingID_, "Standup", platform::Date::now(), *meetingState});
    }

    // Several rounds, so that work posted while one round is handled gets its turn in a later one.
    void processEvents() {
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::processEvents();
        }
    }

    std::shared_ptr<platform::FakeRunningApplications> applications_ =
        std::make_shared<platform::FakeRunningApplications>();
    platform::UUID meetingID_ = platform::UUID::random();
    std::vector<std::string> calls_;
    int verifications_ = 0;
    std::vector<std::string> pasted_;
    std::vector<std::string> copied_;
    std::vector<std::int64_t> announced_;
    // Declared last and so destroyed first: its callbacks capture the fixture and write to the
    // members above.
    std::unique_ptr<StatusItem> item_;
};

TEST_F(StatusItemTest, TheMenuHoldsItsNineEntriesInOrder) {
    struct Entry {
        std::string title;
        QKeySequence shortcut;
        bool enabled;
    };
    const std::vector<Entry> expected = {
        {"Start meeting", {}, true},
        {"Recent dictations", {}, true},
        {"", {}, true},
        {"Open Tamsel Voice", QKeySequence(Qt::CTRL | Qt::Key_O), true},
        // No updater: the package manager keeps the app current.
        {"Check for Updates…", {}, false},
        {"", {}, true},
        {"Report a problem…", {}, true},
        {"Settings…", QKeySequence(Qt::CTRL | Qt::Key_Comma), true},
        {"Quit Tamsel Voice", QKeySequence(Qt::CTRL | Qt::Key_Q), true},
    };
    // Stops the test on a wrong count, since the loop below would otherwise index past the end of
    // the actions.
    ASSERT_EQ(item_->menu()->actions().size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t index = 0; index < expected.size(); ++index) {
        QAction* action = entry(static_cast<int>(index));
        EXPECT_EQ(action->text().toStdString(), expected[index].title) << index;
        // An empty title in the table marks a separator, so the entries at 2 and 5 must be
        // separators and no others.
        EXPECT_EQ(action->isSeparator(), expected[index].title.empty()) << index;
        EXPECT_EQ(action->shortcut(), expected[index].shortcut) << index;
        EXPECT_EQ(action->isEnabled(), expected[index].enabled) << index;
    }
    EXPECT_EQ(entry(1)->menu(), item_->recentsMenu());

    // Triggered without any opening before, so the actions must be connected from construction on.
    // A disabled action would ignore the trigger and leave its name out of the calls.
    entry(0)->trigger();
    entry(3)->trigger();
    entry(7)->trigger();
    EXPECT_EQ(calls_, (std::vector<std::string>{"toggleMeeting", "openWindow", "openSettings"}));
}

TEST_F(StatusItemTest, EachOpeningRechecksTheShortcutAndTitlesTheMeetingItem) {
    struct Case {
        std::optional<Meeting::State> meeting;
        const char* title;
        bool enabled;
    };
    // The cases run in turn on one item, so the order matters: ready after processing shows that
    // the entry is enabled again and does not stay disabled.
    const std::vector<Case> cases = {
        {Meeting::State::recording, "Stop meeting", true},
        {Meeting::State::processing, "Start meeting", false},
        {Meeting::State::ready, "Start meeting", true},
        {std::nullopt, "Start meeting", true},
    };
    int openings = 0;
    for (const Case& item : cases) {
        setMeeting(item.meeting);
        openMenu();
        ++openings;
        EXPECT_EQ(verifications_, openings);
        EXPECT_EQ(entry(0)->text().toStdString(), item.title);
        EXPECT_EQ(entry(0)->isEnabled(), item.enabled) << item.title;
    }
    // Opening the submenu is no new opening of the menu.
    openRecents();
    // Still 4, one for each case above.
    EXPECT_EQ(verifications_, openings);
}

TEST_F(StatusItemTest, TheSubmenuListsTheFiveNewestAndChoosingOnePastesItWhole) {
    openRecents();
    EXPECT_EQ(recentTitles(), std::vector<std::string>{"No dictations yet"});
    // The placeholder is there to be read, not chosen.
    EXPECT_FALSE(item_->recentsMenu()->actions().front()->isEnabled());

    // One character over the limit of 60: the title keeps 60 and gains an ellipsis.
    const std::string sixtyOne(61, 'w');
    setDictations({sixtyOne, "Fish & chips\nat noon", "three", "four", "five", "six", "seven"});
    openRecents();
    // Six and seven fall off the end. The ampersand is doubled because Qt takes a single one in an
    // action's text as a mnemonic mark, and the line break becomes a space.
    EXPECT_EQ(recentTitles(), (std::vector<std::string>{std::string(60, 'w') + "…", "Fish && chips at noon",
                                                        "three", "four", "five"}));

    openMenu();
    item_->recentsMenu()->actions().at(0)->trigger();
    item_->recentsMenu()->actions().at(1)->trigger();
    // The pasted words are the stored text, not the title: all 61 characters, the single ampersand
    // and the line break.
    EXPECT_EQ(pasted_, (std::vector<std::string>{sixtyOne, "Fish & chips\nat noon"}));
    EXPECT_TRUE(copied_.empty());

    // Rebuilt at every showing: what the state holds now.
    setDictations({"only"});
    openRecents();
    EXPECT_EQ(recentTitles(), std::vector<std::string>{"only"});
}

TEST_F(StatusItemTest, TheRecordingMarkComesAndGoesWithTheRecording) {
    // The cache key stands for the icon's contents, so comparing keys tells whether the icon was
    // replaced without comparing pixels.
    const qint64 plain = item_->trayIcon()->icon().cacheKey();
    EXPECT_FALSE(item_->isRecording());
    setMeeting(Meeting::State::recording);
    processEvents();
    EXPECT_TRUE(item_->isRecording());
    const qint64 marked = item_->trayIcon()->icon().cacheKey();
    EXPECT_NE(marked, plain);
    // A change that leaves it recording draws no second mark.
    state_.activeMeeting.set(
        ActiveMeeting{meetingID_, "Renamed", platform::Date::now(), Meeting::State::recording});
    processEvents();
    EXPECT_EQ(item_->trayIcon()->icon().cacheKey(), marked);
    setMeeting(Meeting::State::processing);
    processEvents();
    EXPECT_FALSE(item_->isRecording());
    // Compared with the marked icon only: a plain icon drawn afresh may have another key than the
    // first one.
    EXPECT_NE(item_->trayIcon()->icon().cacheKey(), marked);
}

TEST_F(StatusItemTest, TheMarkSitsOnTheBirdsBreast) {
    const QImage plain = item_->trayIcon()->icon().pixmap(QSize(19, 18)).toImage();
    setMeeting(Meeting::State::recording);
    processEvents();
    const QImage marked = item_->trayIcon()->icon().pixmap(QSize(19, 18)).toImage();
    // An icon may give a smaller pixmap than asked for, which would move the sampled points or put
    // them outside the image.
    ASSERT_EQ(plain.size(), QSize(19, 18));
    ASSERT_EQ(marked.size(), QSize(19, 18));
    // The breast, front and low on the body, is orange; the head is the bird's light grey either way.
    EXPECT_TRUE(testing::colorsNear(marked.pixelColor(12, 11), QColor(0xF2, 0x5C, 0x1E), 12))
        << marked.pixelColor(12, 11).name().toStdString();
    EXPECT_TRUE(testing::colorsNear(plain.pixelColor(12, 11), QColor(236, 236, 236), 12));
    // Same column, five rows higher, and compared exactly: the mark must not reach the head.
    EXPECT_EQ(marked.pixelColor(12, 6), plain.pixelColor(12, 6));
}

} // namespace
} // namespace tamsel::app
