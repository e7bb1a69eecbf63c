// The page column builds its page at its first show, from the state of that moment: the launch makes the
// window before the first lists are read.
#include "TamselVoice/Views/MainWindow/PageColumn.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "TamselVoice/State/AppState.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app::testing {
namespace {

class PageColumnTest : public AppStateTest {
protected:
    PageColumnTest() {
        ensureOffscreenApplication();
        window_ = std::make_unique<QWidget>();
        window_->resize(1100, 800);
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        column_ = new PageColumn(
            state_, actions_, [](const WindowSelection&) {}, window_.get());
        layout->addWidget(column_);
    }

    void pump() {
        QApplication::processEvents();
        settle();
        QApplication::processEvents();
    }

    WindowActions actions_;
    std::unique_ptr<QWidget> window_;
    PageColumn* column_ = nullptr;
};

TEST_F(PageColumnTest, NoPageIsBuiltBeforeTheFirstShowWhichBuildsTheHomePageFromTheListsThatArrivedBefore) {
    pump();
    EXPECT_EQ(column_->page(), nullptr);

    const platform::Date start = platform::Date::fromSecondsSince1970(1'700'000'000);
    state_.applyMeetingRows({MeetingRow::make(platform::UUID::random(), "Weekly sync", "", start,
                                              std::nullopt, std::nullopt, start, {})});
    pump();
    EXPECT_EQ(column_->page(), nullptr);

    window_->show();
    pump();
    QWidget* page = column_->page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->objectName(), "home-page");
    EXPECT_NE(page->findChild<QWidget*>("recent-captures"), nullptr);
    EXPECT_EQ(page->findChild<QWidget*>("home-lessons"), nullptr);

    // Hidden and shown again, the column keeps the page it has.
    window_->hide();
    window_->show();
    pump();
    EXPECT_EQ(column_->page(), page);
}

TEST_F(PageColumnTest, APageThatReplacesAnotherIsAtItsHeightBeforeTheLoopTurnsAgain) {
    // More meetings than the window's height holds.
    state_.applyMeetingRows(meetingRowsOnDays(20));
    window_->show();
    pump();
    state_.applySection(SidebarSection::meetings);
    // The column's own rebuild runs, and nothing else the loop holds.
    QCoreApplication::sendPostedEvents(column_, QEvent::MetaCall);
    const QWidget* page = column_->page();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->objectName(), "home-page");
    expectScrollHoldsItsContent(*page);
}

} // namespace
} // namespace tamsel::app::testing
