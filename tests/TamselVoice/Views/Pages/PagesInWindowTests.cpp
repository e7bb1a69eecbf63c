#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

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
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(state_.dictations.get().size(), 1U);
}

} // namespace
} // namespace tamsel::app
