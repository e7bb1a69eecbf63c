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

#include <gtest/gtest.h>

#include "TamselVoice/Theme/Fonts.h"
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

void expectSamePage(const TranscriptPage& live, const TranscriptPage& whole) {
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
        const std::vector<Transcript::Turn> turns = Transcript::turns(segments, {}, {});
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
        const std::vector<Transcript::Turn> turns = Transcript::turns(segments, {}, {});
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
    const std::vector<Transcript::Turn> turns = Transcript::turns(segments, {}, {});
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
        for (const double width : {120.0, 333.0, 900.0}) {
            SCOPED_TRACE(text + " at " + std::to_string(width));
            const double label =
                spacedTextHeight(QString::fromStdString(text), Fonts::system(16), width - 72, 5.5);
            EXPECT_EQ(
                TurnView::heightFor(Transcript::Turn{Channel::you, std::nullopt, 0, 1'000, text}, width),
                std::ceil(std::max(time, speaker + label)));
        }
    }
}

} // namespace
} // namespace tamsel::app
