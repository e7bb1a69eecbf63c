/*
 * Drives the pages inside the whole main window, with one dictation in the state, to check that
 * selection, keyboard focus, the delete alert and the clipboard work together. A click on a row
 * sets the list selection, and Delete or copy then acts on that selection. Deleting first raises
 * an alert owned by the window's content, and these tests answer it with Cancel, so the dictation
 * must survive. Pages and rows are looked up again after changes, because a rendering may replace
 * the widgets.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include "Platform/Input/Pasteboard.h"
#include "TamselVoice/Views/Design/KeyCatcher.h"
#include "TamselVoice/Views/MainWindow/MainWindowContent.h"
#include "TamselVoice/Views/MainWindow/PageColumn.h"
#include "TamselVoice/Views/Pages/DictationJournalRow.h"
#include "TamselVoice/Views/Pages/DictationsPage.h"
#include "tests/TamselVoice/Views/MainWindow/MainWindowFixture.h"

namespace tamsel::app {
namespace {

class PagesInWindowTest : public testing::MainWindowTest {
protected:
    // The dictation enters the state before the window is shown, so the first page already has it
    // to list. dictation_ keeps a copy whose id the tests compare with the selection.
    PagesInWindowTest() {
        Dictation dictation;
        dictation.id = platform::UUID::random();
        dictation.createdAt = platform::Date::now();
        dictation.rawText = "hello there";
        dictation.cleanText = "Hello there.";
        dictation_ = dictation;
        state_.dictations.set({dictation});
        showActive();
        pump();
    }

    MainWindowContent& content() const { return *main_->background(); }
    // Asks the column for its page at each call, so it follows a change of section. A pointer kept
    // from before the change may no longer be the page on show.
    QWidget* page() const { return content().pageColumn()->page(); }

    Dictation dictation_;
};

TEST_F(PagesInWindowTest, TheHomePageListsTheDictationAndItsPageAsksBeforeDeletingIt) {
    ASSERT_EQ(page()->objectName(), "home-page");
    EXPECT_EQ(page()->findChildren<QAbstractButton*>("recent-capture").size(), 1);
    EXPECT_EQ(page()->findChild<QWidget*>("home-lessons"), nullptr);

    state_.applySection(SidebarSection::dictations);
    pump();
    ASSERT_EQ(page()->objectName(), "dictations-page");
    EXPECT_EQ(page()->findChild<QLabel*>("dictation-day-words")->text(), "2 words");
    auto* row = page()->findChild<QWidget*>("dictation-row");
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(40, row->height() / 2));
    pump();
    EXPECT_EQ(state_.listSelection.get(), WindowSelection::dictation(dictation_.id));
    // The static_cast is unchecked and relies on the object name asserted above. The remove
    // handler is called directly here, so this test says nothing about where the keyboard focus
    // is.
    KeyCatcher* keys = static_cast<DictationsPage*>(page())->keyCatcher();
    keys->handlers().remove();
    pump();
    QMessageBox* alert = content().deleteAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Delete this dictation?");
    EXPECT_EQ(alert->informativeText(), "Its words are removed from this computer.");
    for (QAbstractButton* button : alert->buttons()) {
        if (button->text() == "Cancel") {
            button->click();
        }
    }
    pump();
    // Cancel must leave no trace: no call recorded by the fixture, and the dictation still in the
    // state.
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(state_.dictations.get().size(), 1U);
}

std::string clipboardText() {
    // Reads the data of the first type of the first item, whatever that type is. A clipboard
    // without items or types gives an empty string.
    const std::vector<platform::PasteboardItem> items = platform::Pasteboard::installed()->items();
    return items.empty() || items.front().types.empty() ? std::string() : items.front().types.front().second;
}

// The row's text, the label whose words can be selected.
QLabel* journalTextLabel(QWidget* row) {
    // Returns the first label that allows selection by mouse, or null if the row has none, which
    // the caller has to check before using it.
    for (QLabel* label : row->findChildren<QLabel*>()) {
        if (label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse)) {
            return label;
        }
    }
    return nullptr;
}

TEST_F(PagesInWindowTest, DeleteAsksWhereverInTheRowTheClickLands) {
    state_.applySection(SidebarSection::dictations);
    pump();
    ASSERT_EQ(page()->objectName(), "dictations-page");
    struct ClickCase {
        const char* name;
        // The widget clicked and where, found anew in the row as it is now.
        std::function<std::pair<QWidget*, QPoint>(QWidget* row)> spot;
    };
    // The text label and the copy button take mouse events themselves, so a click on them need not
    // reach the row. Each spot must still select the dictation and leave the focus where Delete
    // works.
    const std::vector<ClickCase> cases{
        {"right of the words in the text",
         [](QWidget* row) {
             QLabel* text = journalTextLabel(row);
             // Four pixels in from the right edge lies past the short text "Hello there.",
             // provided the label is wider than its words.
             return std::pair<QWidget*, QPoint>(text, QPoint(text->width() - 4, text->height() / 2));
         }},
        {"on the words",
         [](QWidget* row) {
             QLabel* text = journalTextLabel(row);
             return std::pair<QWidget*, QPoint>(text, QPoint(6, text->height() / 2));
         }},
        {"on the copy button",
         [](QWidget* row) {
             QWidget* copy = static_cast<DictationJournalRow*>(row)->copyButton();
             return std::pair<QWidget*, QPoint>(copy, copy->rect().center());
         }},
        {"above the text", [](QWidget* row) { return std::pair<QWidget*, QPoint>(row, QPoint(200, 6)); }},
    };
    for (const ClickCase& item : cases) {
        auto* row = page()->findChild<QWidget*>("dictation-row");
        ASSERT_NE(row, nullptr) << item.name;
        ASSERT_NE(journalTextLabel(row), nullptr);
        auto [target, point] = item.spot(row);
        ASSERT_TRUE(target->isVisible()) << item.name;
        QTest::mouseClick(target, Qt::LeftButton, {}, point);
        pump();
        ASSERT_EQ(state_.listSelection.get(), WindowSelection::dictation(dictation_.id)) << item.name;
        // Sends the key to the widget that holds the focus, as a real key press would go, and to
        // the window only when nothing has it. A click that left the focus in the wrong place
        // would therefore raise no alert.
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused != nullptr ? focused : main_->window(), Qt::Key_Delete);
        pump();
        QMessageBox* alert = content().deleteAlert();
        ASSERT_NE(alert, nullptr) << item.name;
        EXPECT_EQ(alert->text(), "Delete this dictation?");
        for (QAbstractButton* button : alert->buttons()) {
            if (button->text() == "Cancel") {
                button->click();
            }
        }
        pump();
        // The old alert must be gone before the next case, or that case could find it and pass
        // without raising its own.
        ASSERT_EQ(content().deleteAlert(), nullptr);
        // The desktop makes the window active again once its alert has gone.
        main_->window()->activateWindow();
        // QApplication::focusWidget() is null while none of the application's windows is active,
        // so the next case waits for the window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(main_->window()));
    }
    EXPECT_TRUE(calls_.empty());
}

TEST_F(PagesInWindowTest, CtrlCCopiesTheWordsSelectedInARowElseTheWholeDictation) {
    state_.applySection(SidebarSection::dictations);
    pump();
    auto* row = page()->findChild<QWidget*>("dictation-row");
    ASSERT_NE(row, nullptr);
    // This point lies above the text, so the row is selected but none of its words are.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(200, 6));
    pump();
    KeyCatcher* keys = static_cast<DictationsPage*>(page())->keyCatcher();
    // With no words selected the handler copies the cleaned text, "Hello there.", and not the raw
    // "hello there".
    ASSERT_TRUE(keys->handlers().copy());
    EXPECT_EQ(clipboardText(), "Hello there.");

    row = page()->findChild<QWidget*>("dictation-row");
    // Five characters from position 0 are "Hello". The words selected in the label now win over
    // the selected row.
    journalTextLabel(row)->setSelection(0, 5);
    ASSERT_TRUE(keys->handlers().copy());
    EXPECT_EQ(clipboardText(), "Hello");
}

} // namespace
} // namespace tamsel::app
