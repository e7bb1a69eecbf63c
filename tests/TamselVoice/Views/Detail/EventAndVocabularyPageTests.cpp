// The event page and the vocabulary page in the page column.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Detail/VocabularyEditor.h"
#include "TamselVoice/Views/Blocks/MetaLine.h"
#include "TamselVoice/Views/Blocks/OfferCapsule.h"
#include "TamselVoice/Views/Design/KeyCatcher.h"
#include "TamselVoice/Views/Detail/DetailTopBar.h"
#include "TamselVoice/Views/Detail/EventPage.h"
#include "TamselVoice/Views/Detail/VocabularyPage.h"
#include "TamselVoice/Views/Detail/VocabularyRow.h"
#include "TamselVoice/Views/Indicator/PillButton.h"
#include "TamselVoice/Views/MainWindow/PageColumn.h"
#include "TamselVoice/Views/Notes/NotesEditor.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"
#include "tests/TamselVoice/Views/Detail/DetailPagesFixture.h"

namespace tamsel::app::testing {
namespace {

// Puts a single event into the state and opens its page. eventPage() gives null when the column
// shows another kind of page, which is why a test checks it before use.
class EventPageTest : public DetailPagesTest {
protected:
    // The event starts half an hour before `end`, so an end a moment from now means an event
    // already under way, and an end an hour away means one still to come.
    CalendarMeeting calendarEvent(std::optional<std::string> link, platform::Date end) const {
        CalendarMeeting event{"evt-1",      "Planning",  end.addingSeconds(-1800), end, {"Ana", "Ben"},
                              std::nullopt, std::nullopt};
        if (link) {
            event.videoURL = platform::URL::fromString(*link);
        }
        return event;
    }
    // The event is listed before it is selected, so the selection never names an id that the state
    // doesn't hold yet.
    void openEvent(const CalendarMeeting& event) {
        state_.calendarMeetings.set({event});
        state_.applySelection(WindowSelection::event(event.id));
        pump();
    }
    EventPage* eventPage() const { return dynamic_cast<EventPage*>(page()); }
};

// The event ends 1.2 seconds after it is made, so the checks on the offer must be done within that
// time. The later sleep of 1.3 seconds outlasts it by itself, however quickly they ran.
TEST_F(EventPageTest, ALinkOnAServiceSubdomainNamesItAndTheOfferGivesWayOnceTheEventEnds) {
    const CalendarMeeting event =
        calendarEvent("https://acme.zoom.us/j/1", platform::Date::now().addingSeconds(1.2));
    openEvent(event);
    ASSERT_NE(eventPage(), nullptr);
    const MetaLine* meta = eventPage()->findChild<MetaLine*>("event-meta");
    ASSERT_NE(meta->nameLabel(), nullptr);
    // The host is "acme.zoom.us", so the service has to be found by the end of the host name and
    // not by the whole of it.
    EXPECT_EQ(meta->nameLabel()->text(), "Zoom");
    auto* offer = dynamic_cast<OfferCapsule*>(eventPage()->offer());
    ASSERT_NE(offer, nullptr);
    EXPECT_NE(offer->joinButton(), nullptr);
    EXPECT_FALSE(eventPage()->endedNotice()->isVisible());
    snapshot("event-offer");
    offer->recordButton()->click();
    EXPECT_EQ(calls_, std::vector<std::string>{"recordEvent evt-1"});

    // By the next minute tick the event has ended.
    QThread::msleep(1300);
    // The test applies the minute itself instead of waiting for a clock. Until then the page has
    // no new time to judge the event by.
    state_.applyMinute(platform::Date::now());
    pump();
    EXPECT_EQ(eventPage()->offer(), nullptr);
    EXPECT_TRUE(eventPage()->endedNotice()->isVisible());
    EXPECT_EQ(eventPage()->endedNotice()->text(), "No recording for this meeting.");
}

TEST_F(EventPageTest, WithoutALinkThereIsNoServiceNameJoinOrServiceEntry) {
    openEvent(calendarEvent(std::nullopt, platform::Date::now().addingSeconds(3600)));
    EXPECT_EQ(eventPage()->findChild<MetaLine*>("event-meta")->nameLabel(), nullptr);
    auto* offer = dynamic_cast<OfferCapsule*>(eventPage()->offer());
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->joinButton(), nullptr);
    QMenu* menu = eventPage()->topBar()->actionsButton()->menu();
    // The menu is never popped up here, so the test sends the signal that opening it would send
    // before it looks for the submenu.
    Q_EMIT menu->aboutToShow();
    QMenu* info = menu->findChild<QMenu*>("meeting-info");
    // Also guards the index below: entry 0 is the time, and the attendees Ana and Ben follow at 1
    // and 2.
    ASSERT_EQ(info->actions().size(), 3) << "the time and the two attendees";
    EXPECT_EQ(info->actions()[1]->text(), "Ana");
}

// Follows notes from the store to the editor and back into the pending edits. Loading them must
// not count as an edit, and a typed letter must arrive in the stored form, with "- " where the
// editor shows a bullet.
TEST_F(EventPageTest, EachEditIsDebouncedOnceAndShowingHandsOnNothing) {
    // Saved before the page opens, so the editor starts out with these notes.
    store_->saveEventNotes("- agenda", "evt-1");
    openEvent(calendarEvent(std::nullopt, platform::Date::now().addingSeconds(3600)));
    NotesEditor* editor = eventPage()->editor();
    EXPECT_EQ(editor->toPlainText(), "\u2022 agenda");
    const NotesTarget target = NotesTarget::event("evt-1");
    EXPECT_FALSE(state_.pendingNotes.get().contains(target));
    editor->setFocus();
    // textCursor() returns a copy, so moving it does nothing until it is set back. At the end of
    // the text, the typed "s" makes "agenda" into "agendas".
    QTextCursor cursor = editor->textCursor();
    cursor.movePosition(QTextCursor::End);
    editor->setTextCursor(cursor);
    QTest::keyClick(editor, Qt::Key_S);
    EXPECT_EQ(state_.pendingNotes.get().at(target), "- agendas");
    // Escape leaves the event page.
    eventPage()->findChild<KeyCatcher*>()->handlers().cancel();
    pump();
    EXPECT_EQ(state_.selection.get(), std::nullopt);
}

// Opens the vocabulary page with an add action that records the request and holds on to its
// completion. An add therefore stays unfinished until the test calls `pendingAdd_`, with an
// exception for a failure or null for success.
class VocabularyPageTest : public DetailPagesTest {
protected:
    VocabularyPageTest() {
        actions_.addVocabulary = [this](const std::string& term, const std::optional<std::string>& spoken,
                                        WindowActions::VocabularyCompletion done) {
            // The spoken form is recorded only when there is one: "addVocabulary Quokka / kwok"
            // with it, "addVocabulary Quokka" without.
            calls_.push_back("addVocabulary " + term + (spoken ? " / " + *spoken : ""));
            pendingAdd_ = std::move(done);
        };
        // The column keeps the actions it was made with, so make it again.
        delete column_;
        // Deleting the old column also took it out of the window's layout, so the new one takes
        // its place there. It gets an empty deletion handler, so `deletions_` isn't used in these
        // tests.
        column_ = new PageColumn(state_, actions_, {}, window_.get());
        window_->layout()->addWidget(column_);
        state_.applySection(SidebarSection::vocabulary);
        pump();
    }
    VocabularyPage* vocabularyPage() const { return dynamic_cast<VocabularyPage*>(page()); }
    // Replaces what both fields hold, then submits with Return in the spoken field. `shown` isn't
    // used after the pump, which may change the page.
    void typeAndAdd(const QString& term, const QString& spoken = {}) {
        VocabularyPage* shown = vocabularyPage();
        shown->termField()->clear();
        shown->spokenField()->clear();
        // A tab would move the focus, so the term is set as a whole.
        shown->termField()->setText(term);
        QTest::keyClicks(shown->spokenField(), spoken);
        QTest::keyClick(shown->spokenField(), Qt::Key_Return);
        pump();
    }
    // Each call makes a new random id, so tests compare entries by the ids they kept and not by
    // the word.
    static VocabularyEntry listed(std::string term) {
        return VocabularyEntry{platform::UUID::random(), std::move(term), std::nullopt};
    }
    WindowActions::VocabularyCompletion pendingAdd_;
};

// Takes the page through a refused duplicate, an add that fails and the same add tried again with
// success. The fields must keep what was typed until an add succeeds.
TEST_F(VocabularyPageTest, ADuplicateInOtherLettersIsRefusedAndAFailedAddKeepsTheFields) {
    ASSERT_NE(vocabularyPage(), nullptr);
    EXPECT_EQ(vocabularyPage()->countLabel()->text(), "0 words");
    EXPECT_EQ(vocabularyPage()->keyCatcher(), nullptr) << "the empty state has no list keys";
    snapshot("vocabulary-empty");
    state_.applyVocabulary({listed("Quokka"), listed("cafe")});
    pump();
    EXPECT_EQ(vocabularyPage()->countLabel()->text(), "2 words");

    // Spaces, the tab and the case of letters are ignored in the comparison, so this matches
    // "Quokka". No add is asked for, and the field still holds the text exactly as typed.
    typeAndAdd(" qUOKKA\t", "kwok");
    EXPECT_TRUE(calls_.empty());
    EXPECT_TRUE(vocabularyPage()->refusalLabel()->isVisible());
    EXPECT_EQ(vocabularyPage()->refusalLabel()->text(), "That word is already on the list.");
    EXPECT_EQ(vocabularyPage()->termField()->text(), " qUOKKA\t");
    EXPECT_EQ(vocabularyPage()->spokenField()->text(), "kwok");

    // An accent does make a different word, so "cafe" on the list doesn't block this one. A spoken
    // form of blanks counts as none, hence no " / " in the recorded call.
    typeAndAdd("Caf\u00e9", "   ");
    EXPECT_EQ(calls_, std::vector<std::string>{"addVocabulary Caf\u00e9"});
    EXPECT_FALSE(vocabularyPage()->addButton()->isEnabled()) << "one add at a time";
    // The exception's own text, "disk full", isn't shown; the message names only the word.
    pendingAdd_(std::make_exception_ptr(std::runtime_error("disk full")));
    pump();
    EXPECT_EQ(vocabularyPage()->refusalLabel()->text(),
              "Couldn\u2019t save \u201cCaf\u00e9\u201d. Try again.");
    EXPECT_EQ(vocabularyPage()->termField()->text(), "Caf\u00e9");
    EXPECT_TRUE(vocabularyPage()->addButton()->isEnabled());

    // Nothing is typed again: the button sends the text the failure left in the fields. That
    // request replaces `pendingAdd_`, so the null below completes the second add and not the
    // first.
    QTest::mouseClick(vocabularyPage()->addButton(), Qt::LeftButton);
    pendingAdd_(nullptr);
    pump();
    EXPECT_EQ(vocabularyPage()->termField()->text(), "");
    EXPECT_FALSE(vocabularyPage()->refusalLabel()->isVisible());
    EXPECT_FALSE(vocabularyPage()->addButton()->isEnabled()) << "nothing typed";
}

// Ten words typed one after another, each with Return, into whatever holds the keyboard, while the keyword
// model's download moves on the page, some adds come back and the store's list grows with them: the term
// field keeps the keyboard and every word is asked for.
TEST_F(VocabularyPageTest, WordsTypedInARowWhileTheKeywordModelDownloadsAreEachAdded) {
    // Holds every completion, since adds that are left unanswered would overwrite each other in
    // the single `pendingAdd_`.
    std::vector<WindowActions::VocabularyCompletion> pending;
    actions_.addVocabulary = [&](const std::string& term, const std::optional<std::string>&,
                                 WindowActions::VocabularyCompletion done) {
        calls_.push_back("addVocabulary " + term);
        pending.push_back(std::move(done));
    };
    delete column_;
    column_ = new PageColumn(state_, actions_, {}, window_.get());
    window_->layout()->addWidget(column_);
    pump();
    window_->activateWindow();
    // The words go to the widget that has the keyboard focus, and that requires an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    vocabularyPage()->termField()->setFocus();
    pump();
    const std::vector<std::string> words{"Okafor",  "Kowalczyk", "Bjornsson", "Tehrani",
                                         "Nguyen",  "Xiaoling",  "Szymanski", "Katarzyna",
                                         "Xiomara", "Kwabena",   "Oyelaran"};
    std::vector<std::string> expected;
    std::vector<VocabularyEntry> stored;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Asked for anew for each word instead of using the term field directly, so a word typed
        // after the focus has moved would really go astray and be noticed.
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << words[i];
        QTest::keyClicks(focused, QString::fromStdString(words[i]));
        QTest::keyClick(focused, Qt::Key_Return);
        pump();
        expected.push_back("addVocabulary " + words[i]);
        // The progress rises by 0.05 with each word, so the page has a new notice to show between
        // any two of them.
        state_.keywordModel.set(ModelDownloadNotice{.downloading = 0.05 * static_cast<double>(i + 1)});
        // Every other add comes back at once, and the store's list follows.
        if (i % 2 == 0) {
            // Answers the latest completion at even positions only, starting with the first word,
            // so the page goes through both answered and unanswered adds.
            pending.back()(nullptr);
            stored.push_back(listed(words[i]));
            state_.applyVocabulary(stored);
        }
        pump();
        // Checked after the pump, when the new progress and any longer list have reached the page,
        // as those updates are what could take the focus away.
        EXPECT_EQ(QApplication::focusWidget(), vocabularyPage()->termField()) << words[i];
    }
    // Compared only after the loop, so a request may come later than its word was typed, but none
    // may be lost, doubled or out of order.
    EXPECT_EQ(calls_, expected);
    EXPECT_EQ(vocabularyPage()->termField()->text(), "");
}

// "Zed" comes before "apple" on purpose: sorting by name would swap them, so the rows show that
// the store's order is kept.
TEST_F(VocabularyPageTest, ArrowsSelectDeleteRemovesAndTheStoresOrderShows) {
    const std::vector<VocabularyEntry> entries = {listed("Zed"), listed("apple")};
    state_.applyVocabulary(entries);
    pump();
    QList<QWidget*> rows = vocabularyPage()->rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->accessibleName(), "Zed");
    EXPECT_EQ(rows[1]->accessibleName(), "apple");
    EXPECT_EQ(rows[0]->findChild<QAbstractButton*>(), nullptr) << "no cross until hovered or selected";

    KeyCatcher* keys = vocabularyPage()->keyCatcher();
    keys->handlers().move(KeyCatcher::Direction::up);
    pump();
    EXPECT_EQ(vocabularyPage()->editor().selection, entries[0].id) << "nothing selected: the first";
    // The rows are read again after each pump, because a change of selection may have replaced the
    // widgets.
    rows = vocabularyPage()->rows();
    ASSERT_NE(static_cast<VocabularyRow*>(rows[0])->removeButton(), nullptr);
    EXPECT_TRUE(static_cast<VocabularyRow*>(rows[0])->highlighted());
    snapshot("vocabulary-selected");

    vocabularyPage()->keyCatcher()->handlers().move(KeyCatcher::Direction::down);
    pump();
    EXPECT_EQ(vocabularyPage()->editor().selection, entries[1].id);
    // Removes the selected entry, the second one. The recorded id proves that the key follows the
    // selection and not the first row.
    vocabularyPage()->keyCatcher()->handlers().remove();
    EXPECT_EQ(calls_, std::vector<std::string>{"removeVocabulary " + entries[1].id.uuidString()});

    // Clicks the row itself, away from its remove button. This moves the selection back to the
    // first entry, whose row then has the button that the next step clicks.
    QTest::mouseClick(vocabularyPage()->rows()[0], Qt::LeftButton, {}, QPoint(200, 20));
    pump();
    EXPECT_EQ(vocabularyPage()->editor().selection, entries[0].id);
    static_cast<VocabularyRow*>(vocabularyPage()->rows()[0])->removeButton()->click();
    EXPECT_EQ(calls_.back(), "removeVocabulary " + entries[0].id.uuidString());
    EXPECT_EQ(vocabularyPage()->rows().size(), 2)
        << "the list changes only when the store's change comes back";
}

// Builds rows without a page, so it has to make the application itself. The remove action must be
// offered on an unselected row too, where the page shows no remove button.
TEST(VocabularyRowTest, AssistiveTechnologyReadsTheSelectionAndCanRemoveTheEntry) {
    ensureOffscreenApplication();
    int removals = 0;
    VocabularyRow::Handlers handlers;
    handlers.remove = [&removals] { ++removals; };
    for (const bool selected : {false, true}) {
        VocabularyRow row(VocabularyEntry{platform::UUID::random(), "Quokka", std::nullopt}, selected,
                          selected, handlers);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&row);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->state().selected, selected);
        ASSERT_NE(accessible->actionInterface(), nullptr);
        ASSERT_TRUE(accessible->actionInterface()->actionNames().contains("Remove Quokka"));
        accessible->actionInterface()->doAction("Remove Quokka");
    }
    // One removal for each of the two passes, so the action worked both with and without the
    // selection.
    EXPECT_EQ(removals, 2);
}

} // namespace
} // namespace tamsel::app::testing
