// The search page's ask card offscreen: what each ask state shows, the answer's flow of text and chips,
// and the flow layout placing widgets as its arithmetic says.
#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "TamselVoice/State/AppState.h"
#include "TamselVoice/Views/Pages/AskCard.h"
#include "TamselVoice/Views/Pages/WrapLayout.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app::testing {
namespace {

// Runs four turns of the event loop rather than one, because handling one event may post another
// that only a later turn delivers. The tests call it after each state change, before they read the
// card.
void askSettle() {
    for (int turn = 0; turn < 4; ++turn) {
        QApplication::processEvents();
    }
}

QStringList askLabels(const QWidget& root) {
    QStringList texts;
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        texts << label->text();
    }
    return texts;
}

// Builds the card in the constructor's body, since a QWidget may only be made once a QApplication
// exists. owned_ is declared after actions_, so the card is destroyed before the actions it was
// given.
class AskCardTest : public AppStateTest {
protected:
    AskCardTest() {
        ensureOffscreenApplication();
        owned_ = std::make_unique<AskCard>(state_, actions_);
        owned_->resize(600, 200);
        owned_->show();
        askSettle();
    }

    WindowActions actions_;
    std::unique_ptr<AskCard> owned_;
    AskCard& card() { return *owned_; }
};

TEST_F(AskCardTest, EachStateShowsItsLineAndIdleTakesNoHeight) {
    EXPECT_EQ(card().sizeHint().height(), 0);
    EXPECT_TRUE(askLabels(card()).isEmpty());

    state_.askState.set(AskState::searching(3));
    askSettle();
    // Comparing the whole list also proves that no label of the previous state is left behind.
    EXPECT_EQ(askLabels(card()), QStringList{QString::fromUtf8("Searching your meetings\u2026")});

    // Without a message of its own the state shows a stock line. With one, that message replaces
    // it, and the searched terms follow in a second label joined by commas.
    state_.askState.set(AskState::notFound(std::nullopt, {}));
    askSettle();
    EXPECT_EQ(askLabels(card()), QStringList{"Nothing in your meetings matched."});
    state_.askState.set(AskState::notFound("No meeting talked about it.", {"budget", "launch"}));
    askSettle();
    EXPECT_EQ(askLabels(card()),
              (QStringList{"No meeting talked about it.", "Searched for: budget, launch"}));

    state_.askState.set(AskState::failed("The service is unavailable."));
    askSettle();
    EXPECT_EQ(askLabels(card()), QStringList{"The service is unavailable."});

    // An empty answer shows only the insets.
    state_.askState.set(AskState::answer("", {}));
    askSettle();
    EXPECT_EQ(card().sizeHint().height(), 22);
}

TEST_F(AskCardTest, AnAnswerFlowsItsTextAndChipsAndAChipOpensTheCitedMoment) {
    const Meeting meeting = insertedMeeting();
    const AskCitation citation{1, meeting.id, "Weekly sync", "12:04", 724000};
    // The marker [P1] matches the citation numbered 1, so it leaves the text and a chip takes its
    // place. The sentence splits into "We ship Friday ", the chip and ".".
    state_.askState.set(AskState::answer("We ship Friday [P1].", {citation}));
    askSettle();
    EXPECT_EQ(askLabels(card()), (QStringList{"We ship Friday ", "."}));
    auto* chip = card().findChild<QAbstractButton*>("ask-chip");
    ASSERT_NE(chip, nullptr);
    // The chip joins the citation's title and time label. The label agrees with the moment in
    // milliseconds: 724000 ms is 724 s, or 12 min 4 s.
    EXPECT_EQ(chip->text().toStdString(), "Weekly sync \u00B7 12:04");
    EXPECT_EQ(chip->height(), 18);
    // One row, 6 apart.
    const QList<QLabel*> texts = card().findChildren<QLabel*>("ask-text");
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(chip->y(), texts[0]->y());
    // QRect::right() is left + width - 1, so the added 1 gives the first free pixel and the 6 is
    // the gap.
    EXPECT_EQ(chip->x(), texts[0]->geometry().right() + 1 + 6);
    EXPECT_EQ(texts[1]->x(), chip->geometry().right() + 1 + 6);

    // A dark capsule: its middle in the stage colour, its corner clear.
    const QImage picture = renderedWidget(*chip);
    EXPECT_TRUE(colorsNear(picture.pixelColor(4, 9), QColor(0x34, 0x34, 0x37)));
    EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0);

    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(state_.selection.get(), WindowSelection::meeting(meeting.id));
    EXPECT_EQ(state_.transcriptFocusMs.get(), 724000);
    EXPECT_EQ(state_.pageTab.get(), PageTab::transcript);
}

TEST(WrapLayoutTest, ItPlacesFixedWidgetsInRowsAndReportsItsHeightForAWidth) {
    ensureOffscreenApplication();
    QWidget holder;
    auto* flow = new WrapLayout(6, &holder);
    const QSize sizes[] = {{60, 10}, {50, 20}, {30, 5}};
    std::vector<QWidget*> children;
    for (const QSize& size : sizes) {
        auto* child = new QWidget(&holder);
        child->setFixedSize(size);
        flow->addWidget(child);
        children.push_back(child);
    }
    EXPECT_TRUE(flow->hasHeightForWidth());
    // With 6 between widgets, 60 + 6 + 50 = 116 overruns 100, so the second widget starts a new
    // row. There 50 + 6 + 30 = 86 fits. The height is 10 + 6 + 20 = 36, each row as tall as its
    // tallest widget.
    EXPECT_EQ(flow->heightForWidth(100), 36);
    flow->setGeometry(QRect(0, 0, 100, 36));
    EXPECT_EQ(children[0]->pos(), QPoint(0, 0));
    EXPECT_EQ(children[1]->pos(), QPoint(0, 16));
    // Widgets align to the top of their row: the one 5 high starts at y 16 like its neighbour of
    // 20, at x 50 + 6.
    EXPECT_EQ(children[2]->pos(), QPoint(56, 16));

    QWidget empty;
    auto* none = new WrapLayout(6, &empty);
    EXPECT_EQ(none->heightForWidth(100), 0);
}

} // namespace
} // namespace tamsel::app::testing
