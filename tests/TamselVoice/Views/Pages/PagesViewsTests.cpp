/*
 * Checks the home, meetings, search and dictations pages and their rows one widget at a time,
 * offscreen and without the main window. A test fills the shared state, builds a view on it, runs
 * the event loop so that queued renderings happen, and then reads labels, buttons or accessibility
 * interfaces. Several tests go on to change the state under the same view, which must follow by
 * itself. Widgets are found by object name and looked up again after such a change, since a
 * rendering may have replaced them. The pasteboard and the reduce-motion override are
 * process-wide, so the tests that set them put them back at the end.
 */
#include <gtest/gtest.h>

#include <map>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "Platform/Desktop/ReduceMotion.h"
#include "Platform/Testing/FakeDeliveryServices.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/Pages/CalendarButton.h"
#include "TamselVoice/Views/Pages/DictationJournalRow.h"
#include "TamselVoice/Views/Pages/DictationsPage.h"
#include "TamselVoice/Views/Pages/HeroKeycap.h"
#include "TamselVoice/Views/Pages/HomeDayStrip.h"
#include "TamselVoice/Views/Pages/HomePage.h"
#include "TamselVoice/Views/Pages/LiveBars.h"
#include "TamselVoice/Views/Pages/MeetingRows.h"
#include "TamselVoice/Views/Pages/MeetingsPage.h"
#include "TamselVoice/Views/Pages/PageText.h"
#include "TamselVoice/Views/Pages/SearchPage.h"
#include "tests/Support/ProcessEventsUntil.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app::testing {
namespace {

// The constructor makes sure of the application before a test body builds its first widget. State
// and actions belong to the fixture, so they outlive the views, which are locals of the test
// bodies.
class PagesViewTest : public AppStateTest {
protected:
    PagesViewTest() { ensureOffscreenApplication(); }

    // Lets queued renderings run.
    static void pagesSettle() {
        // One event may post another, so a single turn could stop before the last rendering has
        // run.
        for (int turn = 0; turn < 3; ++turn) {
            QApplication::processEvents();
        }
    }

    static QStringList pagesTexts(const QWidget& root) {
        QStringList texts;
        for (const QLabel* label : root.findChildren<QLabel*>()) {
            // Reads through shownText instead of text(), because an elided label's text() holds
            // only the part that fits its width.
            texts << shownText(*label);
        }
        return texts;
    }

    // Without a second argument cleanText stays unset, which is the case of a dictation that has
    // only its raw text. The creation time is now, so the pages file it under today.
    static Dictation pagesViewDictation(std::string raw, std::optional<std::string> clean = {}) {
        Dictation dictation;
        dictation.id = platform::UUID::random();
        dictation.createdAt = platform::Date::now();
        dictation.rawText = std::move(raw);
        dictation.cleanText = std::move(clean);
        return dictation;
    }

    WindowActions actions_;
};

// The page's widgets of that object name and type (the views carry no meta-object of their own, so
// findChildren cannot tell them apart by type).
template <typename View> std::vector<View*> pagesFind(const QWidget& root, const char* name) {
    std::vector<View*> found;
    // The object name narrows the search and dynamic_cast then checks the real type. A widget with
    // the right name but another type is left out, so a wrong type shows up as a missing view.
    for (QWidget* widget : root.findChildren<QWidget*>(name)) {
        if (auto* view = dynamic_cast<View*>(widget)) {
            found.push_back(view);
        }
    }
    return found;
}

TEST(PageTextTest, AnElidedLabelHoldsOnlyTheStartItCanShow) {
    ensureOffscreenApplication();
    // An hour of dictation, and a short line beside it.
    QString hour;
    // 60,000 times five characters makes a text of 300,000.
    for (int word = 0; word < 60'000; ++word) {
        hour += QStringLiteral("word ");
    }
    QWidget window;
    // The labels are children of the window but in no layout, so the resize calls below alone
    // decide their widths.
    QLabel* long_ = elidedPageLabel(hour, Fonts::system(15), Palette::t1, &window);
    QLabel* short_ = elidedPageLabel("A short line", Fonts::system(15), Palette::t1, &window);
    window.resize(400, 200);
    window.show();
    // Handed to the label, laid out and sized, the text is only as long as the widest line it could show.
    EXPECT_LT(long_->text().size(), 20'000);
    EXPECT_LE(long_->sizeHint().width(), 4097);
    EXPECT_EQ(short_->text(), "A short line");
    // The hint must cover the whole line, or a layout that follows it would cut a text that had
    // room.
    EXPECT_GE(short_->sizeHint().width(), QFontMetricsF(short_->font()).horizontalAdvance("A short line"));

    long_->resize(300, long_->sizeHint().height());
    short_->resize(300, short_->sizeHint().height());
    // The cut keeps the start and ends in an ellipsis that counts towards the 300 pixels.
    EXPECT_TRUE(long_->text().startsWith("word word"));
    EXPECT_TRUE(long_->text().endsWith(QChar(0x2026)));
    EXPECT_LE(QFontMetricsF(long_->font()).horizontalAdvance(long_->text()), 300);
    EXPECT_EQ(short_->text(), "A short line");
    // Narrower than its words, the short line is cut as the long one is.
    short_->resize(40, short_->height());
    // The label was 300 wide and uncut a moment ago, so this shows that it is cut afresh on every
    // resize and not only on the first.
    EXPECT_TRUE(short_->text().endsWith(QChar(0x2026)));
    EXPECT_LE(QFontMetricsF(short_->font()).horizontalAdvance(short_->text()), 40);
}

TEST_F(PagesViewTest, HomeShowsTheShortcutTheCalendarPromptAndTheLessonsBeforeAnyCapture) {
    // fromSpec returns an optional that is dereferenced unchecked, so the spec has to be a valid
    // one.
    state_.holdShortcut.set(*Shortcut::fromSpec("right-ctrl"));
    HomePage page(state_, actions_);
    page.resize(900, 1400);
    page.show();
    pagesSettle();
    EXPECT_EQ(page.findChild<QLabel*>("dictate-hint")->text(), "Hold to dictate");
    // at(0) throws when no keycap is found, so a missing one fails the test instead of reading
    // past the end of the vector.
    EXPECT_EQ(pagesFind<HeroKeycap>(page, "hero-keycap").at(0)->keyText().toStdString(), "Right Ctrl");
    EXPECT_NE(page.findChild<QPushButton*>("allow-calendar"), nullptr);
    EXPECT_FALSE(page.calendarButton()->isVisible());
    EXPECT_NE(page.findChild<QWidget*>("home-lessons"), nullptr);
    EXPECT_TRUE(
        page.findChild<QLabel*>("privacy-note")->text().startsWith("Speech becomes text on this computer."));

    // From here the same page has to follow the state: no hold shortcut, calendar access granted
    // and a first capture. The prompt and the lessons must disappear and the calendar button must
    // show.
    state_.holdShortcut.set(std::nullopt);
    state_.calendarAccess.set(CalendarFeed::Access::granted);
    state_.calendarInfos.set({{"a", "Work", "Me", 0x336699, true},
                              {"b", "Home", "Me", 0x993366, true},
                              {"c", "Holidays", "Me", 0x669933, false}});
    state_.dictations.set({pagesViewDictation("hello there")});
    pagesSettle();
    EXPECT_EQ(page.findChild<QLabel*>("dictate-hint")->text(), "Press to dictate");
    EXPECT_EQ(page.findChild<QPushButton*>("allow-calendar"), nullptr);
    EXPECT_TRUE(page.calendarButton()->isVisible());
    // Counts only the calendars whose last field is true, so three calendars with one switched off
    // give 2.
    EXPECT_EQ(page.calendarButton()->accessibleName(), "Calendars · 2 selected");
    EXPECT_EQ(page.findChild<QLabel*>("next-meeting-message")->text(), "No meetings on your calendar today.");
    EXPECT_EQ(page.findChildren<QAbstractButton*>("recent-capture").size(), 1);
    EXPECT_EQ(page.findChild<QWidget*>("home-lessons"), nullptr);
}

// Under Wayland the app's own shortcut presses nothing: the reminder names the keys the desktop bound, or
// the command and where to bind it.
TEST_F(PagesViewTest, HomeNamesTheDesktopsShortcutWhereTheDesktopHoldsTheKeys) {
    state_.holdShortcut.set(*Shortcut::fromSpec("right-ctrl"));
    // The desktop's own binding for "hold" wins over the app's right-ctrl, so the keycap reads
    // Meta+D although holdShortcut is still set.
    state_.shortcutAccess.set({platform::ShortcutRoad::portal, platform::DesktopFamily::kde,
                               std::map<std::string, std::string>{{"hold", "Meta+D"}}});
    HomePage page(state_, actions_);
    page.resize(900, 1400);
    page.show();
    pagesSettle();
    EXPECT_EQ(page.findChild<QLabel*>("dictate-hint")->text(), "Hold to dictate");
    EXPECT_EQ(pagesFind<HeroKeycap>(page, "hero-keycap").at(0)->keyText().toStdString(), "Meta+D");

    state_.shortcutAccess.set({platform::ShortcutRoad::command, platform::DesktopFamily::sway, std::nullopt});
    pagesSettle();
    EXPECT_EQ(page.findChild<QLabel*>("dictate-hint")->text().toStdString(),
              "To dictate, bind \u201ctamsel dictation start\u201d and \u201ctamsel dictation stop\u201d in "
              "sway\u2019s config");
    // The keycap widget is still there but empty: on this road the app knows no keys to name, and
    // the hint gives the commands instead.
    EXPECT_EQ(pagesFind<HeroKeycap>(page, "hero-keycap").at(0)->keyText().toStdString(), "");
}

TEST_F(PagesViewTest, ARecentDictationPastedAfterTextShowsWithoutItsJoiningSpace) {
    // With no cleaned text the row shows the raw text, whose leading space must go. Only the shown
    // text is trimmed; the dictation in the state keeps its space.
    state_.dictations.set({pagesViewDictation(" ship the harbour plans today")});
    HomePage page(state_, actions_);
    page.resize(900, 1400);
    page.show();
    pagesSettle();
    const auto rows = page.findChildren<QAbstractButton*>("recent-capture");
    ASSERT_EQ(rows.size(), 1);
    QStringList texts;
    for (const auto* label : rows[0]->findChildren<QLabel*>()) {
        // Plain text() is enough here because the line fits a page 900 wide. Had it been cut, the
        // comparison below would fail.
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains("ship the harbour plans today")) << texts.join(" | ").toStdString();
}

TEST_F(PagesViewTest, HomeLabelsAMeetingTomorrowWithoutCountdownJoinOrRecord) {
    const platform::Calendar calendar = platform::Calendar::current();
    // Goes by calendar day and then sets ten o'clock, so the meeting is tomorrow at whatever hour
    // the test runs. Adding a fixed number of hours to now could land on another day.
    const platform::Date tomorrow = calendar.atTime(calendar.addingDays(1, platform::Date::now()), 10, 0);
    state_.calendarAccess.set(CalendarFeed::Access::granted);
    // The meeting has a join link, so a missing Join button can only come from the day and not
    // from a meeting that offers nothing to join.
    state_.upcoming.set({CalendarMeeting{"t",
                                         "Planning",
                                         tomorrow,
                                         tomorrow.addingSeconds(1800),
                                         {"ana"},
                                         platform::URL::fromString("https://meet.google.com/abc"),
                                         {}}});
    HomePage page(state_, actions_);
    page.resize(900, 1400);
    page.show();
    pagesSettle();
    EXPECT_EQ(page.findChild<QLabel*>("up-next-label")->text(), "Tomorrow");
    EXPECT_EQ(page.findChild<QLabel*>("home-countdown"), nullptr);
    EXPECT_EQ(page.findChild<QAbstractButton*>("home-join"), nullptr);
    EXPECT_EQ(page.findChild<QAbstractButton*>("home-record"), nullptr);
}

TEST_F(PagesViewTest, MeetingsTeachAloneAskForTheCalendarByThemselvesAndShowTheLiveRow) {
    int asked = 0;
    actions_.allowCalendar = [&asked] { ++asked; };
    // The window counts as visible before the page is built, so the page asks for the calendar
    // once as it appears.
    state_.windowVisible.set(true);
    MeetingsPage page(state_, actions_, [](const WindowSelection&) {});
    page.resize(900, 1000);
    page.show();
    pagesSettle();
    EXPECT_TRUE(pagesTexts(page).contains("Record your first call."));
    EXPECT_EQ(asked, 1);
    state_.windowVisible.set(false);
    pagesSettle();
    state_.windowVisible.set(true);
    pagesSettle();
    // Hiding the window asks nothing and showing it again asks once more, so the count goes from 1
    // to 2 while access is still undecided.
    EXPECT_EQ(asked, 2);

    const platform::UUID id = platform::UUID::random();
    const platform::Date started = platform::Date::now().addingSeconds(-600);
    state_.calendarAccess.set(CalendarFeed::Access::denied);
    state_.meetingRows.set(
        {MeetingRow::make(id, "Weekly", "", started, std::nullopt, std::nullopt, std::nullopt, {})});
    // The active meeting carries the same id as the row, and that match makes the row live, with
    // level bars at its end.
    state_.activeMeeting.set(ActiveMeeting{id, "Weekly", started, Meeting::State::recording});
    pagesSettle();
    EXPECT_TRUE(pagesTexts(page).contains("Recording"));
    EXPECT_FALSE(pagesTexts(page).contains("Record your first call."));
    const auto rows = pagesFind<RecordedRow>(page, "recorded-row");
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_TRUE(rows.front()->live());
    EXPECT_NE(dynamic_cast<LiveBars*>(rows.front()->trailing()), nullptr);
    // Access is denied by now, and the renderings since then have not asked again.
    EXPECT_EQ(asked, 2);
}

TEST_F(PagesViewTest, AnUpcomingRowShowsItsCountdownOnlyWhenItFitsAndNoRecordWhileAMeetingIsActive) {
    const CalendarMeeting soon{"soon",
                               "Design review",
                               platform::Date::now().addingSeconds(90 * 60 + 30),
                               platform::Date::now().addingSeconds(120 * 60),
                               {"Ana", "Ben"},
                               std::nullopt,
                               {}};
    const platform::Calendar calendar = platform::Calendar::current();
    // Late in the evening a start 90 minutes ahead falls on the next day, where the row would not
    // say "Today", so the test is skipped.
    if (calendar.startOfDay(soon.start) != calendar.startOfDay(platform::Date::now())) {
        GTEST_SKIP() << "too close to midnight for a meeting later today";
    }
    UpcomingRow wide(soon, state_, actions_);
    wide.resize(900, 44);
    wide.show();
    pagesSettle();
    EXPECT_EQ(wide.whenLabel()->text(), "Today · Starts in 1 hr 30 min");
    EXPECT_EQ(wide.attendeeLabel()->text(), "with Ana, Ben");
    EXPECT_TRUE(wide.recordButton()->isEnabled());
    // The meeting was given no link, so the row has no Join button at all, while Record is there
    // and enabled.
    EXPECT_EQ(wide.joinButton(), nullptr);

    state_.activeMeeting.set(
        ActiveMeeting{platform::UUID::random(), "Other", platform::Date::now(), Meeting::State::processing});
    UpcomingRow narrow(soon, state_, actions_);
    narrow.resize(380, 44);
    narrow.show();
    pagesSettle();
    // At 380 wide the countdown is dropped as a whole and the day stays, rather than the label
    // being cut in the middle.
    EXPECT_EQ(narrow.whenLabel()->text(), "Today");
    EXPECT_FALSE(narrow.recordButton()->isEnabled());
}

TEST_F(PagesViewTest, SearchHitsOpenDictationsAwayFromTheSearchAndMeetingsWithinIt) {
    const Dictation dictation = pagesViewDictation("hello there");
    state_.dictations.set({dictation});
    state_.applySearchQuery("hello");
    // This id belongs to no meeting in the state, so the page knows the hit only by its id and
    // text and has no date for it.
    const platform::UUID lost = platform::UUID::random();
    // The hits are given with the meeting first, so finding the dictation first below shows that
    // the page sorts them itself.
    state_.searchHits.set({SearchHit{SearchHit::Kind::meeting, lost, "hello meeting"},
                           SearchHit{SearchHit::Kind::dictation, dictation.id, "hello there"}});
    SearchPage page(state_, actions_, [](const WindowSelection&) {});
    page.resize(900, 1000);
    page.show();
    pagesSettle();
    const QStringList texts = pagesTexts(page);
    EXPECT_TRUE(texts.contains("Meeting"));
    EXPECT_TRUE(texts.contains("Dictation"));
    EXPECT_TRUE(texts.contains(QString::fromUtf8("“hello”")));
    auto hits = page.findChildren<QAbstractButton*>("search-hit");
    ASSERT_EQ(hits.size(), 2);
    // Newest first: the loaded dictation, then the meeting that is not loaded.
    EXPECT_EQ(hits[0]->accessibleName(), "Dictation");
    // Opening a meeting keeps the query, so going back returns to the same results. It sets
    // selection, while a dictation sets listSelection.
    hits[1]->click();
    EXPECT_EQ(state_.searchQuery.get(), "hello");
    EXPECT_EQ(state_.selection.get(), WindowSelection::meeting(lost));
    state_.applySelection(std::nullopt);
    pagesSettle();
    // The hits are looked up again because opening and closing the meeting may have rebuilt the
    // list, which would leave the earlier pointers dangling.
    page.findChildren<QAbstractButton*>("search-hit")[0]->click();
    // Opening a dictation leaves the search, so the query is cleared and the dictation is selected
    // in its own list.
    EXPECT_EQ(state_.searchQuery.get(), "");
    EXPECT_EQ(state_.listSelection.get(), WindowSelection::dictation(dictation.id));
}

TEST_F(PagesViewTest, DictationRowsNameTheirOutcomeAndTheDayCountsDeliveredWords) {
    Dictation interrupted = pagesViewDictation("cut short");
    interrupted.interrupted = true;
    interrupted.targetBundleID = "org.gnome.TextEditor";
    // 75 minutes in milliseconds. The row shows 75:00, so the minutes run past 59 instead of
    // turning into hours.
    interrupted.durationMs = 75 * 60 * 1000;
    const Dictation cleaned = pagesViewDictation("um hello there friend", "Hello there.");
    state_.dictations.set({interrupted, cleaned});
    DictationsPage page(state_, [](const WindowSelection&) {});
    page.resize(1000, 1200);
    page.show();
    pagesSettle();
    const auto rows = pagesFind<DictationJournalRow>(page, "dictation-row");
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0]->label()->text(), "Interrupted");
    // There is no cleaned text here, so there is no second version to switch to. The other row has
    // both texts and therefore gets the toggle and the "original" entries in its menu.
    EXPECT_EQ(rows[0]->originalToggle(), nullptr);
    EXPECT_EQ(rows[0]->lengthLabel()->text(), "75:00");
    EXPECT_NE(rows[1]->originalToggle(), nullptr);
    EXPECT_EQ(rows[1]->menuTitles(), (QStringList{"Copy", "Copy original", "Show original", "Delete"}));
    // Counts the text that was delivered: "cut short" gives 2 and "Hello there." gives 2. The raw
    // words of the second dictation would have made it 6.
    EXPECT_EQ(page.findChild<QLabel*>("dictation-day-words")->text(), "4 words");
    EXPECT_TRUE(pagesTexts(page).contains("Today"));
}

TEST_F(PagesViewTest, DictationRowsOfferBothCopiesToAssistiveTechnology) {
    const auto pasteboard = std::make_shared<platform::FakePasteboard>();
    // The fake replaces the pasteboard for the whole process, so the rows write to it without
    // being handed it.
    platform::Pasteboard::install(pasteboard);
    struct Case {
        const char* name;
        Dictation dictation;
        std::string dictationText;
        std::string original;
    };
    // In the last two cases both actions give the same text. "Copy original" must be offered all
    // the same, and must fall back to no empty string.
    const Case cases[] = {
        {"distinct original", pagesViewDictation("um hello there", "Hello there."), "Hello there.",
         "um hello there"},
        {"no cleaned text", pagesViewDictation("just raw"), "just raw", "just raw"},
        {"cleaned text equal to the raw text", pagesViewDictation("same", "same"), "same", "same"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        DictationJournalRow row(item.dictation, state_, false, [] {});
        // Qt keeps the interface in its own cache and drops it with the widget, so the test must
        // not delete it or use it once the row is gone.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&row);
        ASSERT_NE(accessible, nullptr);
        ASSERT_NE(accessible->actionInterface(), nullptr);
        const QStringList names = accessible->actionInterface()->actionNames();
        EXPECT_TRUE(names.contains("Copy dictation"));
        EXPECT_TRUE(names.contains("Copy original"));
        EXPECT_FALSE(accessible->state().selected);

        // Puts an image on the pasteboard first, so that an action that writes nothing fails the
        // comparison instead of passing on the text of the case before.
        pasteboard->write({platform::PasteboardItem{{{"image/png", "before"}}}});
        accessible->actionInterface()->doAction("Copy dictation");
        EXPECT_EQ(pasteboard->items(), (std::vector{platform::PasteboardItem{
                                           {{platform::Pasteboard::plainTextType, item.dictationText}}}}));
        accessible->actionInterface()->doAction("Copy original");
        EXPECT_EQ(
            pasteboard->items(),
            (std::vector{platform::PasteboardItem{{{platform::Pasteboard::plainTextType, item.original}}}}));
    }
    // Takes the fake away again, so that later tests in the process do not write to it.
    platform::Pasteboard::install(nullptr);
}

TEST_F(PagesViewTest, MeetingRowsTellTheirSelectionAndTheLevelBarsAreLeftOutOfAccessibility) {
    const platform::UUID live = platform::UUID::random();
    const platform::UUID done = platform::UUID::random();
    const platform::Date started = platform::Date::now().addingSeconds(-600);
    // The two rows differ by id: the active meeting's id makes the first one live, and the list
    // selection's id makes the second one selected.
    state_.activeMeeting.set(ActiveMeeting{live, "Weekly", started, Meeting::State::recording});
    state_.listSelection.set(WindowSelection::meeting(done));
    int opened = 0;
    RecordedRow liveRow(
        MeetingRow::make(live, "Weekly", "", started, std::nullopt, std::nullopt, std::nullopt, {}), state_,
        [&opened] { ++opened; });
    RecordedRow doneRow(MeetingRow::make(done, "Retro", "", started.addingSeconds(-7200), std::nullopt,
                                         std::nullopt, started, {}),
                        state_, [] {});

    QAccessibleInterface* selected = QAccessible::queryAccessibleInterface(&doneRow);
    QAccessibleInterface* other = QAccessible::queryAccessibleInterface(&liveRow);
    ASSERT_NE(selected, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(selected->state().selectable);
    EXPECT_TRUE(selected->state().selected);
    EXPECT_FALSE(other->state().selected);
    // Still a button named by its title that opens the meeting.
    EXPECT_EQ(other->role(), QAccessible::Button);
    EXPECT_EQ(other->text(QAccessible::Name), "Weekly");
    // Pressing through the accessibility interface must run the same callback as a click, so the
    // count becomes 1.
    other->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(opened, 1);

    ASSERT_NE(dynamic_cast<LiveBars*>(liveRow.trailing()), nullptr);
    QAccessibleInterface* bars = QAccessible::queryAccessibleInterface(liveRow.trailing());
    // The bars still have an interface when asked for directly, so it must report itself
    // invisible.
    EXPECT_TRUE(bars->state().invisible);
    // The exclusion has to hold both ways: walking the row's children never meets the bars, and
    // asking for their index gives -1. If the two disagreed, a screen reader could reach an
    // element its parent does not list.
    for (int index = 0; index < other->childCount(); ++index) {
        EXPECT_NE(other->child(index)->object(), liveRow.trailing());
    }
    EXPECT_EQ(other->indexOfChild(bars), -1);
}

TEST_F(PagesViewTest, TheDayStripIsOneElementWhoseChildrenAreTheMeetingBlocks) {
    const platform::Calendar calendar = platform::Calendar::current();
    // Times are built from the start of today, so both meetings fall on the strip's day at
    // whatever hour the test runs. For example, 9.5 * 3600 = 34200 s is half past nine.
    const platform::Date today = calendar.startOfDay(platform::Date::now());
    const std::vector<CalendarMeeting> meetings{
        {"a",
         "Standup",
         today.addingSeconds(9 * 3600),
         today.addingSeconds(9.5 * 3600),
         {},
         std::nullopt,
         {}},
        {"b", "Review", today.addingSeconds(14 * 3600), today.addingSeconds(15 * 3600), {}, std::nullopt, {}},
    };
    HomeDayStrip strip(HomeDay(meetings, platform::Date::now(), calendar), state_, platform::Date::now());
    // The width is fixed by the test, and the height is the one the strip asks for.
    strip.resize(700, strip.sizeHint().height());
    strip.show();
    pagesSettle();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&strip);
    ASSERT_NE(accessible, nullptr);
    // Only the beginnings of the names are compared, because the rest depends on the current time
    // and on how times are written.
    EXPECT_TRUE(accessible->text(QAccessible::Name).startsWith("Today's calendar meetings, now "));
    ASSERT_EQ(accessible->childCount(), 2);
    EXPECT_TRUE(accessible->child(0)->text(QAccessible::Name).startsWith("Standup, calendar meeting, "));
    EXPECT_TRUE(accessible->child(1)->text(QAccessible::Name).startsWith("Review, calendar meeting, "));
}

TEST_F(PagesViewTest, LevelBarsStandStillWithReduceMotionAndMoveWithoutIt) {
    // The window counts as visible and a level is set, so in the first case only reduce motion is
    // left to hold the bars still.
    state_.windowVisible.set(true);
    state_.meetingLevel = -6;
    struct Case {
        bool reduceMotion;
        bool paused;
    };
    for (const Case item : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(item.reduceMotion ? "reduce motion" : "motion");
        // The override is set before the bars are built, so they start out under it. Each case
        // makes new bars, and nothing carries over from the one before.
        platform::ReduceMotion::setOverride(item.reduceMotion);
        LiveBars bars(state_);
        bars.show();
        pagesSettle();
        EXPECT_EQ(bars.paused(), item.paused);
        // This is a copy of the heights, so the later comparisons are against a snapshot and not
        // against values that move with the bars.
        const auto atRest = bars.heights();
        if (item.reduceMotion) {
            // Nothing should move: the frames of a tenth of a second have their chance to.
            QTest::qWait(120);
            pagesSettle();
            EXPECT_EQ(bars.heights(), atRest);
        } else {
            // Waits for a change instead of sleeping for a fixed time, so a slow machine does not
            // fail the test.
            EXPECT_TRUE(tamsel::testing::processEventsUntil([&] { return bars.heights() != atRest; }));
        }
        for (const double height : bars.heights()) {
            if (item.reduceMotion) {
                // At rest the bars are all the same height, although the level set above is not
                // silent.
                EXPECT_DOUBLE_EQ(height, 2.56);
            }
        }
    }
    // Clears the override, which would otherwise stay in force for every later test in the
    // process.
    platform::ReduceMotion::setOverride(std::nullopt);
}

} // namespace
} // namespace tamsel::app::testing
