// The indicator's content over the controller and a fake desktop, offscreen.
#include <QLayout>

#include <gtest/gtest.h>

#include "Platform/Desktop/ReduceMotion.h"
#include "TamselVoice/State/Indicator/PillController.h"
#include "TamselVoice/Views/Indicator/NotchIndicator.h"
#include "TamselVoice/Views/Indicator/PillBars.h"
#include "TamselVoice/Views/Indicator/PillButton.h"
#include "TamselVoice/Views/Indicator/PillContent.h"
#include "TamselVoice/Views/Indicator/PillFinish.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"
#include "tests/TamselVoice/State/Indicator/FakeIndicatorDesktop.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app::testing {
namespace {

// Lays out a widget that is not shown, as showing it would.
void layOutPillContent(QWidget& widget) {
    // A layout normally waits for the widget to be shown before it places anything; activating it
    // by hand does that now. The parent goes first, because its layout sets the sizes that the
    // children's layouts then divide up.
    if (QLayout* layout = widget.layout()) {
        layout->activate();
    }
    // Direct children are enough here, since the recursion reaches the deeper ones. A widget
    // without a layout is still descended into.
    for (QWidget* child : widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        layOutPillContent(*child);
    }
}

// The descendants of one class (the views declare no meta objects, so Qt's own lookup cannot tell them).
template <class T> std::vector<T*> pillChildrenOf(QWidget& widget) {
    // Matches at any depth, because findChildren searches recursively by default, and tells the
    // classes apart by C++ run-time type. A class derived from T counts as a match too.
    std::vector<T*> found;
    for (QWidget* child : widget.findChildren<QWidget*>()) {
        if (auto* match = dynamic_cast<T*>(child)) {
            found.push_back(match);
        }
    }
    return found;
}

// The texts of the labels and buttons of a row, left to right.
std::vector<std::string> pillRowTexts(QWidget& body) {
    // Positions mean nothing until the row is laid out: without this step the children would not
    // yet stand at the places the sort below relies on.
    layOutPillContent(body);
    std::vector<std::pair<int, std::string>> found;
    for (QWidget* child : body.findChildren<QWidget*>()) {
        QString text;
        if (auto* label = dynamic_cast<PillText*>(child)) {
            text = label->text();
        } else if (auto* button = dynamic_cast<PillButton*>(child)) {
            text = button->text();
        } else {
            // Widgets that are neither a PillText nor a PillButton leave no entry, so an expected
            // list names only those two kinds.
            continue;
        }
        // A child's own x is relative to its parent, and the parents differ within a row. Mapping
        // to the body gives x values that can be compared.
        found.emplace_back(child->mapTo(&body, QPoint(0, 0)).x(), text.toStdString());
    }
    // Pairs sort by x first, and by text where two x values are equal.
    std::sort(found.begin(), found.end());
    std::vector<std::string> texts;
    for (auto& [x, text] : found) {
        texts.push_back(text);
    }
    return texts;
}

// Drives the real controller and content from the state: a test sets tracked values, lets them
// settle and then looks at what content_ has built. The members depend on each other in the order
// of their declaration, since content_ takes controller_, which in turn takes desktop_ and reads
// notch_. Reordering them would change which of them exist when the next is constructed, and which
// are still alive while another is destroyed.
class PillContentTest : public AppStateTest {
protected:
    PillContentTest() {
        // One screen with a notch: the wings run from 0 to 662 and from 850 to 1512, which leaves
        // a gap of 188 between them. Both sit at y 950 with height 32 and so end at 982, the
        // screen's top with y counted upwards. The screens are set before the controller starts.
        desktop_.fakeScreens.setScreens(
            {{{0, 0, 1512, 982}, 1, 32, platform::Rect{0, 950, 662, 32}, platform::Rect{850, 950, 662, 32}}});
        controller_.start();
    }
    // The override is set through a static function and would outlast the fixture, so it is
    // cleared here to keep it out of later tests.
    ~PillContentTest() override { platform::ReduceMotion::setOverride(std::nullopt); }

    // Settles first, so a test may change the state and ask for the body at once. Call it again
    // after a state change instead of keeping the reference, since another row replaces the
    // widget.
    QWidget& body() {
        settle();
        EXPECT_NE(content_.body(), nullptr);
        return *content_.body();
    }
    QMargins margins() { return body().layout()->contentsMargins(); }
    // Puts a recording meeting behind the given dictation. The same id goes into activeMeeting and
    // notepadClosedID, so the closed notepad is this meeting's own. Nothing settles here; the
    // changes show at the next body() or settle().
    void recordMeeting(DictationState dictation, std::optional<AppState::MicOnly> micOnly) {
        platform::UUID id = platform::UUID::random();
        state_.activeMeeting.set(ActiveMeeting{id, "Sync", platform::Date::now(), Meeting::State::recording});
        state_.notepadClosedID.set(id);
        state_.dictation.set(dictation);
        state_.meetingMicOnly.set(micOnly);
    }

    // Before any widget below.
    bool offscreen_ = (ensureOffscreenApplication(), platform::ReduceMotion::setOverride(false), true);
    ObservationRegistrar settingsRegistrar_;
    // Tracked, so that a test can flip it after the controller has started and have the change
    // observed. It needs its registrar constructed before it.
    Tracked<bool> notch_{settingsRegistrar_, false};
    FakeIndicatorDesktop desktop_;
    PillController controller_{state_, [this] { return notch_.get(); }, desktop_, queue_, clock_};
    int undos_ = 0;
    // Only the sixth action does something: it counts the undos. The others are left empty, so
    // tests should not click their buttons expecting an effect.
    PillContent content_{controller_, PillActions{{}, {}, {}, {}, {}, [this] { ++undos_; }, {}, {}}};
};

TEST_F(PillContentTest, NoDrawnRowDrawsNothing) {
    // Calls settle() directly, because body() would report a missing body as a failure.
    settle();
    EXPECT_EQ(content_.body(), nullptr);
    EXPECT_EQ(content_.sizeHint(), QSize(0, 0));
}

TEST_F(PillContentTest, PillRowsArePaddedFourteenAndEightAndHandsFreeListeningSeven) {
    state_.dictation.set(DictationState::Listening{-30, false});
    EXPECT_EQ(margins(), QMargins(14, 8, 14, 8));
    // The bare content is 51 by 20; paddings of 14 on both sides and 8 above and below make it 79
    // by 36.
    EXPECT_EQ(content_.sizeHint(), QSize(51 + 28, 20 + 16));
    ASSERT_NE(content_.finish(), nullptr);
    EXPECT_EQ(content_.finish()->phase(), PillFinish::Phase(PillFinish::Listening{-30}));
    // Holds because the fixture overrides reduced motion to false, whatever the desktop's own
    // setting is.
    EXPECT_TRUE(content_.finish()->animating());

    state_.dictation.set(DictationState::Listening{-30, true});
    EXPECT_EQ(margins(), QMargins(7, 7, 7, 7));
    EXPECT_NE(body().findChild<QWidget*>("dictation-cancel"), nullptr);
    EXPECT_NE(body().findChild<QWidget*>("dictation-finish"), nullptr);
}

TEST_F(PillContentTest, ANewLevelKeepsTheMovingPartsAndAnotherRowBuildsAnew) {
    state_.dictation.set(DictationState::Listening{-30, false});
    QWidget* first = &body();
    PillFinish* finish = content_.finish();
    state_.dictation.set(DictationState::Listening{-10, false});
    // The same addresses show that a new level updates the existing widgets. Rebuilding them for
    // each level would restart their movement.
    EXPECT_EQ(&body(), first);
    EXPECT_EQ(content_.finish(), finish);
    EXPECT_EQ(finish->phase(), PillFinish::Phase(PillFinish::Listening{-10}));
    state_.dictation.set(DictationState::Transcribing{});
    EXPECT_NE(&body(), first);
    EXPECT_EQ(content_.finish()->phase(), PillFinish::Phase(PillFinish::Working{}));
}

TEST_F(PillContentTest, AMeetingRowShowsItsStatusBeforeTheMicrophoneAndKeepsTurnOn) {
    recordMeeting(DictationState::Copied{3}, AppState::MicOnly::attachable);
    std::vector<std::string> texts = pillRowTexts(body());
    EXPECT_EQ(texts, (std::vector<std::string>{"Copied", "Turn on", "Stop"}));
    EXPECT_EQ(content_.finish()->phase(), PillFinish::Phase(PillFinish::Still{}));
}

// Words the desktop's keyboard could not type are copied, and the pill says why where the desktop told.
TEST_F(PillContentTest, ACopiedDictationSaysWhyWhereTheDesktopTold) {
    const std::string why = "The desktop's Remote desktop dialog went unanswered.";
    state_.dictation.set(DictationState::Copied{3, why});
    // The reason follows the status within a single text, so the row still has one entry.
    EXPECT_EQ(pillRowTexts(body()), (std::vector<std::string>{"Copied. " + why}));
    state_.dictation.set(DictationState::Copied{3});
    EXPECT_EQ(pillRowTexts(body()), (std::vector<std::string>{"Copied"}));
}

TEST_F(PillContentTest, ACancelledDictationInAMeetingShowsTheDotCancelledUndoAndStop) {
    recordMeeting(DictationState::Cancelled{}, std::nullopt);
    QWidget& row = body();
    EXPECT_EQ(pillRowTexts(row), (std::vector<std::string>{"Cancelled", "Undo", "Stop"}));
    EXPECT_TRUE(pillChildrenOf<DictationIndicator>(row).empty());
    // The lookup goes by object name with the plain QWidget type; the cast then finds the actual
    // class, as in pillChildrenOf.
    auto* undo = dynamic_cast<PillButton*>(row.findChild<QWidget*>("dictation-undo"));
    ASSERT_NE(undo, nullptr);
    undo->click();
    EXPECT_EQ(undos_, 1);
    // The orange dot, left of the time.
    content_.resize(content_.sizeHint());
    // The content is never shown, so it has to be sized and laid out by hand before it is painted,
    // or the dot would not be at its place.
    layOutPillContent(content_);
    QImage image = renderedWidget(content_);
    // x = 19 is the left padding of 14 plus 5 into the dot, at half the height of the row.
    EXPECT_TRUE(colorsNear(image.pixelColor(14 + 5, image.height() / 2), QColor(0xFF, 0x9F, 0x0A), 10))
        << image.pixelColor(14 + 5, image.height() / 2).name().toStdString();
}

TEST_F(PillContentTest, ALongOfferTitleTruncatesWithinTheQuestionAndKeepsTheQuestionMark) {
    // 120 wide letters need far more than the 280 allowed for the question, whatever font the test
    // machine has.
    state_.offer.set(Offer{"CallApp", CalendarMeeting{"e",
                                                      std::string(120, 'W'),
                                                      platform::Date::now(),
                                                      platform::Date::now(),
                                                      {},
                                                      std::nullopt,
                                                      std::nullopt}});
    QWidget& row = body();
    content_.resize(content_.sizeHint());
    layOutPillContent(content_);
    auto* title = dynamic_cast<PillText*>(row.findChild<QWidget*>("offer-title"));
    ASSERT_NE(title, nullptr);
    QWidget* question = title->parentWidget();
    EXPECT_LE(question->width(), 280);
    // A width below the size hint proves that the title was really squeezed and did not just
    // happen to fit.
    EXPECT_LT(title->width(), title->sizeHint().width());
    std::vector<std::string> texts = pillRowTexts(row);
    // Stops the test before the indexing below could run past the end. The first text is the title
    // itself, which is not compared.
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[1], "?");
    EXPECT_EQ(texts[2], "Record");
    EXPECT_EQ(texts[3], "Not now");
}

TEST_F(PillContentTest, ADownloadAtZeroShowsNoArcAndZeroPercent) {
    state_.speech.set(SpeechReadiness::Downloading{0});
    QWidget& row = body();
    EXPECT_EQ(pillRowTexts(row), (std::vector<std::string>{"Downloading speech model", "0%"}));
    // Must be an ASSERT, since the next line takes the first element.
    ASSERT_EQ(pillChildrenOf<DeterminateRing>(row).size(), 1u);
    DeterminateRing& ring = *pillChildrenOf<DeterminateRing>(row)[0];
    EXPECT_EQ(ring.fraction(), 0);
    QImage image = renderedWidget(ring);
    // The top of the ring is only the faint track.
    EXPECT_LT(image.pixelColor(7, 1).alpha(), 120);
}

TEST_F(PillContentTest, TheNotchDrawsDictationsAndThePillEverythingElse) {
    // The dictation is set before anything settles, so the content first sees both changes
    // together.
    notch_.set(true);
    state_.dictation.set(DictationState::Listening{-30, true});
    settle();
    ASSERT_NE(content_.notch(), nullptr);
    EXPECT_EQ(content_.sizeHint(), QSize(284, 34));
    EXPECT_NE(content_.notch()->findChild<QWidget*>("dictation-finish"), nullptr);
    state_.dictation.set(DictationState::Failed{"No speech"});
    settle();
    // notch_ is still true here: the kind of dictation state alone moves the drawing from the
    // notch to the pill.
    EXPECT_EQ(content_.notch(), nullptr);
    EXPECT_NE(content_.finish(), nullptr);
}

TEST_F(PillContentTest, ReduceMotionDrawsStill) {
    // Replaces the fixture's false before the listening row is built.
    platform::ReduceMotion::setOverride(true);
    state_.dictation.set(DictationState::Listening{-30, false});
    settle();
    ASSERT_NE(content_.finish(), nullptr);
    EXPECT_FALSE(content_.finish()->animating());
}

} // namespace
} // namespace tamsel::app::testing
