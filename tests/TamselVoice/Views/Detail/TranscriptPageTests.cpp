// The transcript page of a live meeting, updated segment by segment, shows what a page given the whole
// meeting at once shows.
#include "TamselVoice/Views/Detail/TranscriptPage.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Views/Design/DaylightScroll.h"
#include "TamselVoice/Views/Design/SpacedText.h"
#include "TamselVoice/Views/Design/SpeechStripView.h"
#include "TamselVoice/Views/Detail/TurnColumn.h"
#include "TamselVoice/Views/Detail/TurnView.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app {
namespace {

using Channel = Segment::Channel;

// Segment `number` of a meeting whose channels take turns; the microphone repeats the call's first word
// each third time, and the call's segments are stored two behind the user's.
Segment liveSegment(const platform::UUID& meetingID, int number) {
    static const std::vector<std::string> words{"right", "so", "the", "numbers", "look", "fine"};
    const Channel channel = number % 2 == 0 ? Channel::others : Channel::you;
    const std::int64_t startMs = number * 3'000LL - (channel == Channel::you && number % 3 == 0 ? 2'900 : 0);
    Segment made{platform::UUID::random(), meetingID, channel, startMs, startMs + 2'500, "", {}};
    for (int index = 0; index < 5; ++index) {
        const std::string& text = words[std::size_t(number + index) % words.size()];
        made.words.push_back(Word{text, startMs + index * 500, startMs + index * 500 + 400});
        made.text += (index ? " " : "") + text;
    }
    return made;
}

std::vector<Segment> byStart(std::vector<Segment> segments) {
    std::stable_sort(segments.begin(), segments.end(), [](const Segment& first, const Segment& second) {
        return first.startMs < second.startMs;
    });
    return segments;
}

// Lets the idle measuring give every turn its true height, and the page take the height they add up to.
bool measured(const TranscriptPage& page) {
    const TurnColumn& turns = *page.turns();
    return QTest::qWaitFor(
        [&turns] { return turns.measuredAll() && turns.height() == turns.heightForWidth(turns.width()); },
        60'000);
}

void expectSamePage(const TranscriptPage& live, const TranscriptPage& whole) {
    ASSERT_TRUE(measured(live));
    ASSERT_TRUE(measured(whole));
    EXPECT_EQ(live.strip()->spans(), whole.strip()->spans());
    EXPECT_EQ(live.durationLabel()->text(), whole.durationLabel()->text());
    EXPECT_EQ(live.youLabel()->text(), whole.youLabel()->text());
    EXPECT_EQ(live.othersLabel()->text(), whole.othersLabel()->text());
    ASSERT_EQ(live.turns()->turns(), whole.turns()->turns());
    for (std::size_t index = 0; index < live.turns()->count(); ++index) {
        EXPECT_EQ(live.turns()->turnRect(index), whole.turns()->turnRect(index)) << index;
    }
    // The views a reader sees show the same turns in the same places, views kept from earlier turns
    // included, and no other view shows.
    const auto& built = live.turns()->builtTurns();
    const auto& wholeBuilt = whole.turns()->builtTurns();
    ASSERT_EQ(built.size(), wholeBuilt.size());
    for (auto view = built.begin(), wholeView = wholeBuilt.begin(); view != built.end();
         ++view, ++wholeView) {
        ASSERT_EQ(view->first, wholeView->first);
        EXPECT_EQ(view->second->geometry(), wholeView->second->geometry()) << view->first;
        for (const auto label : {&TurnView::timeLabel, &TurnView::speakerLabel, &TurnView::textLabel}) {
            EXPECT_EQ(testing::shownText(*(view->second->*label)()),
                      testing::shownText(*(wholeView->second->*label)()))
                << view->first;
        }
        EXPECT_EQ(view->second->speakerLabel()->palette().color(QPalette::WindowText),
                  wholeView->second->speakerLabel()->palette().color(QPalette::WindowText));
    }
    const QList<QWidget*> views =
        live.turns()->findChildren<QWidget*>("transcript-turn", Qt::FindDirectChildrenOnly);
    EXPECT_EQ(
        std::count_if(views.begin(), views.end(), [](const QWidget* view) { return view->isVisible(); }),
        std::ptrdiff_t(built.size()));
}

TEST(TranscriptPageTests, ALivePageAfterEachUpdateShowsWhatThePageOfTheWholeMeetingShows) {
    testing::ensureOffscreenApplication();
    const platform::UUID meetingID = platform::UUID::random();
    TranscriptPage live(nullptr, {});
    live.resize(900, 700);
    live.show();
    TranscriptPage::Inputs inputs;
    inputs.date = platform::Date::fromMillisecondsSince1970(1'700'000'000'000);
    inputs.following = true;
    std::vector<Segment> stored;
    for (int number = 0; number < 60; ++number) {
        stored.push_back(liveSegment(meetingID, number));
        // The call's segments reach the store two behind.
        std::vector<Segment> arrived;
        for (const Segment& segment : stored) {
            const auto index = std::size_t(&segment - stored.data());
            if (segment.channel == Channel::you || index + 2 <= std::size_t(number)) {
                arrived.push_back(segment);
            }
        }
        const std::vector<Segment> segments = byStart(arrived);
        const std::vector<TranscriptTurn> turns = Transcript::turns(segments, {}, {});
        inputs.durationMs = segments.empty() ? 0 : segments.back().endMs;
        live.setInputs(segments, turns, inputs);
        QApplication::processEvents();
        if (number % 20 != 19) {
            continue;
        }
        SCOPED_TRACE(number);
        TranscriptPage whole(nullptr, {});
        whole.resize(900, 700);
        whole.show();
        whole.setInputs(segments, turns, inputs);
        QApplication::processEvents();
        expectSamePage(live, whole);
    }
    {
        // The last segment transcribed again under a new id, shorter and with other words.
        SCOPED_TRACE("the tail replaced");
        std::vector<Segment> segments = byStart(stored);
        Segment& last = segments.back();
        last = Segment{platform::UUID::random(),
                       meetingID,
                       last.channel,
                       last.startMs,
                       last.startMs + 900,
                       "fine",
                       {Word{"fine", last.startMs, last.startMs + 400}}};
        const std::vector<TranscriptTurn> turns = Transcript::turns(segments, {}, {});
        inputs.durationMs = segments.back().endMs;
        live.setInputs(segments, turns, inputs);
        TranscriptPage whole(nullptr, {});
        whole.resize(900, 700);
        whole.show();
        whole.setInputs(segments, turns, inputs);
        QApplication::processEvents();
        expectSamePage(live, whole);
    }
    // A meeting opened in its place starts the page afresh.
    TranscriptPage::Inputs other = inputs;
    other.date = inputs.date.addingSeconds(3'600);
    const std::vector<Segment> segments{liveSegment(platform::UUID::random(), 1)};
    const std::vector<TranscriptTurn> turns = Transcript::turns(segments, {}, {});
    live.setInputs(segments, turns, other);
    TranscriptPage whole(nullptr, {});
    whole.resize(900, 700);
    whole.show();
    whole.setInputs(segments, turns, other);
    QApplication::processEvents();
    expectSamePage(live, whole);
}

TEST(TranscriptPageTests, ATurnIsMeasuredAsTallAsItsLabelsLayItOut) {
    testing::ensureOffscreenApplication();
    // Texts whose markup, spaces, breaks or letters could make the measure differ from the label's.
    const std::vector<std::string> texts{
        "",
        "ok",
        "we went through the numbers again and agreed to ship the release on Thursday once the review is "
        "done",
        "two  spaces   and\ttabs\tkept",
        "a line\nand another\n\nafter a blank one",
        "\nbetween breaks\n",
        "carriage\r\nreturns\r\n\r\n",
        "<b>not bold</b> &amp; not an entity &lt;",
        "Zürich, São Paulo, 東京 and Київ",
        "Supercalifragilisticexpialidociousandthensomemorelettersthatnevergetaspace",
        "  leading and trailing  ",
    };
    // The speaker over the text, 2 apart, beside the time 3 down in a 64-wide column, 8 before the text.
    const double speaker = QFontMetricsF(Fonts::system(13, QFont::DemiBold)).height() + 2;
    const double time =
        3 + QFontMetricsF(Fonts::system(12.5, QFont::Normal, Fonts::Design::monospaced)).height();
    for (const std::string& text : texts) {
        const TranscriptTurn turn{Channel::you, std::nullopt, 0, 1'000, text};
        // A view measures as tall, laying its text out for drawing as it does.
        TurnView view(turn);
        for (const double width : {120.0, 333.0, 900.0}) {
            SCOPED_TRACE(text + " at " + std::to_string(width));
            const double label =
                spacedTextHeight(QString::fromStdString(text), Fonts::system(16), width - 72, 5.5);
            EXPECT_EQ(TurnView::heightFor(turn, width), std::ceil(std::max(time, speaker + label)));
            EXPECT_EQ(view.heightAt(width), TurnView::heightFor(turn, width));
        }
    }
}

// Turns whose lengths vary from a few words to several lines, some broken by the speaker's own line
// breaks, so that a height told from a turn's length alone is mostly wrong.
std::vector<TranscriptTurn> unevenTurns(int count) {
    static const std::vector<std::string> words{"we",  "went",   "through", "the",  "numbers", "again",
                                                "and", "agreed", "to",      "ship", "on",      "Thursday"};
    std::vector<TranscriptTurn> turns;
    for (int index = 0; index < count; ++index) {
        std::string text = "Turn " + std::to_string(index);
        for (int word = 0; word < (index * 7) % 45; ++word) {
            text += (index % 13 == 0 && word == 3 ? "\n" : " ") + words[std::size_t(word) % words.size()];
        }
        turns.push_back(TranscriptTurn{index % 2 ? Channel::you : Channel::others, std::nullopt,
                                       index * 10'000LL, index * 10'000LL + 8'000, text});
    }
    return turns;
}

// What a reader sees: the views within the visible part show their turns, as tall as their labels lay them
// out and 18 apart, one after the other, and no turn that reaches into the visible part lacks its view.
void expectVisibleTurnsRight(const TranscriptPage& page) {
    const QWidget* viewport = page.scroll()->viewport();
    const std::vector<TranscriptTurn>& turns = page.turns()->turns();
    std::vector<std::pair<std::size_t, QRect>> visible;
    for (const auto& [index, view] : page.turns()->builtTurns()) {
        const QRect place(view->mapTo(viewport, QPoint(0, 0)), view->size());
        if (place.intersects(viewport->rect())) {
            visible.emplace_back(index, place);
            EXPECT_EQ(testing::shownText(*view->textLabel()).toStdString(), turns[index].text) << index;
            EXPECT_EQ(view->height(), int(TurnView::heightFor(turns[index], page.turns()->width()))) << index;
        }
    }
    ASSERT_FALSE(visible.empty());
    for (std::size_t at = 1; at < visible.size(); ++at) {
        EXPECT_EQ(visible[at].first, visible[at - 1].first + 1);
        EXPECT_EQ(visible[at].second.top(), visible[at - 1].second.bottom() + 1 + int(TurnColumn::turnGap))
            << visible[at].first;
    }
    // The turn before the first one shown and the one after the last one lie beyond the edges.
    if (visible.front().first > 0) {
        EXPECT_LE(visible.front().second.top(), int(TurnColumn::turnGap));
    }
    if (visible.back().first + 1 < turns.size()) {
        EXPECT_GE(visible.back().second.bottom() + 1 + int(TurnColumn::turnGap), viewport->height());
    }
}

TEST(TranscriptPageTests, TheFirstScreenAndAScrollShowTheRightTurnsBeforeTheRestIsMeasured) {
    testing::ensureOffscreenApplication();
    const std::vector<TranscriptTurn> turns = unevenTurns(400);
    TranscriptPage::Inputs inputs;
    inputs.date = platform::Date::fromMillisecondsSince1970(1'700'000'000'000);
    inputs.durationMs = 400 * 10'000;
    TranscriptPage page(nullptr, {});
    page.resize(900, 700);
    page.setInputs({}, turns, inputs);
    page.show();
    QApplication::processEvents();
    ASSERT_FALSE(page.turns()->measuredAll()) << "the test needs turns still unmeasured";
    {
        SCOPED_TRACE("the first screen");
        expectVisibleTurnsRight(page);
        EXPECT_EQ(page.turns()->builtTurns().begin()->first, 0U);
        // Only what shows was laid out for it, where the column lies once the page is laid out.
        const QWidget* viewport = page.scroll()->viewport();
        for (const auto& [index, view] : page.turns()->builtTurns()) {
            EXPECT_TRUE(QRect(view->mapTo(viewport, QPoint(0, 0)), view->size()).intersects(viewport->rect()))
                << index;
        }
    }
    QScrollBar* bar = page.scroll()->verticalScrollBar();
    {
        SCOPED_TRACE("scrolled past turns not yet measured");
        bar->setValue(bar->maximum() / 2);
        ASSERT_FALSE(page.turns()->measuredAll());
        expectVisibleTurnsRight(page);
    }
    // Measuring the turns above the view keeps the words it shows where they were.
    const auto [first, view] =
        *page.turns()->builtTurns().lower_bound(page.turns()->builtTurns().begin()->first + 3);
    const int shownAt = view->mapTo(page.scroll()->viewport(), QPoint(0, 0)).y();
    ASSERT_TRUE(measured(page));
    ASSERT_TRUE(page.turns()->builtTurns().contains(first));
    EXPECT_EQ(page.turns()->builtTurns().at(first)->mapTo(page.scroll()->viewport(), QPoint(0, 0)).y(),
              shownAt);
    {
        SCOPED_TRACE("measured");
        expectVisibleTurnsRight(page);
        double top = 0;
        for (std::size_t index = 0; index < turns.size(); ++index) {
            const double height = TurnView::heightFor(turns[index], page.turns()->width());
            ASSERT_EQ(page.turns()->turnRect(index), QRectF(0, top, page.turns()->width(), height)) << index;
            top += height + TurnColumn::turnGap;
        }
        EXPECT_EQ(page.turns()->height(), int(top - TurnColumn::turnGap));
    }
}

TEST(TranscriptPageTests, ALiveMeetingOpensOnItsLastTurnAndStaysThereWhileTheRestIsMeasured) {
    testing::ensureOffscreenApplication();
    const std::vector<TranscriptTurn> turns = unevenTurns(400);
    TranscriptPage::Inputs inputs;
    inputs.date = platform::Date::fromMillisecondsSince1970(1'700'000'000'000);
    inputs.durationMs = 400 * 10'000;
    inputs.following = true;
    TranscriptPage page(nullptr, {});
    page.resize(900, 700);
    page.setInputs({}, turns, inputs);
    page.show();
    QApplication::processEvents();
    ASSERT_FALSE(page.turns()->measuredAll()) << "the test needs turns still unmeasured";
    const auto lastBottom = [&page] {
        const TurnView* last = page.turns()->builtTurns().rbegin()->second;
        return last->mapTo(page.scroll()->viewport(), QPoint(0, last->height())).y();
    };
    EXPECT_EQ(page.turns()->builtTurns().rbegin()->first, turns.size() - 1);
    EXPECT_EQ(lastBottom(), page.scroll()->viewport()->height());
    expectVisibleTurnsRight(page);
    ASSERT_TRUE(measured(page));
    EXPECT_EQ(lastBottom(), page.scroll()->viewport()->height());
    expectVisibleTurnsRight(page);
}

// What the window shows after live updates that scroll it (blitting what stays in view, painting only what
// came) and after its width changes, beside what painting it whole gives.
TEST(TranscriptPageTests, TheScreenAfterLiveUpdatesAndANewWidthShowsWhatPaintingItWholeShows) {
    testing::ensureOffscreenApplication();
    const platform::UUID meetingID = platform::UUID::random();
    TranscriptPage page(nullptr, {});
    page.resize(900, 700);
    page.show();
    TranscriptPage::Inputs inputs;
    inputs.date = platform::Date::fromMillisecondsSince1970(1'700'000'000'000);
    inputs.following = true;
    const auto onScreen = [&page] {
        return page.screen()->grabWindow(page.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const auto paintedWhole = [&page] { return page.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    std::vector<Segment> segments;
    for (int number = 0; number < 40; ++number) {
        segments.push_back(liveSegment(meetingID, number));
        segments = byStart(segments);
        inputs.durationMs = segments.back().endMs;
        page.setInputs(segments, Transcript::turns(segments, {}, {}), inputs);
        QApplication::processEvents();
        if (number % 10 == 9) {
            ASSERT_TRUE(measured(page));
            QApplication::processEvents();
            EXPECT_EQ(onScreen(), paintedWhole()) << number;
        }
    }
    // Back at the top, where the paint behind the header spans the width.
    page.scroll()->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    EXPECT_EQ(onScreen(), paintedWhole());
    for (const int width : {700, 1000}) {
        page.resize(width, 700);
        ASSERT_TRUE(measured(page));
        QApplication::processEvents();
        EXPECT_EQ(onScreen(), paintedWhole()) << width;
    }
}

} // namespace
} // namespace tamsel::app
