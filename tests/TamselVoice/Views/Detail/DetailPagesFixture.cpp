/*
 * Sets up a page column in an offscreen window over the test state, and fills the store with
 * speech for its pages to show. The window actions set here only append a line to `calls_`, and
 * items handed over for deletion land in `deletions_`, so tests read the outcome from those two
 * lists. Changes to the state or the store reach the widgets through queued work, which pump()
 * runs. open() pumps by itself, while say() and sayTurns() leave that to the caller.
 */
#include "tests/TamselVoice/Views/Detail/DetailPagesFixture.h"

#include <QApplication>
#include <QVBoxLayout>

#include "TamselVoice/Views/MainWindow/PageColumn.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app::testing {

DetailPagesTest::DetailPagesTest() {
    ensureOffscreenApplication();
    actions_.renameMeeting = [this](const platform::UUID&, const std::string& title) {
        calls_.push_back("renameMeeting " + title);
    };
    actions_.stopMeeting = [this] { calls_.push_back("stopMeeting"); };
    actions_.enhanceMeeting = [this](const platform::UUID&) { calls_.push_back("enhanceMeeting"); };
    actions_.recordEvent = [this](const CalendarMeeting& event) {
        calls_.push_back("recordEvent " + event.id);
    };
    actions_.removeVocabulary = [this](const platform::UUID& id) {
        calls_.push_back("removeVocabulary " + id.uuidString());
    };
    window_ = std::make_unique<QWidget>();
    window_->resize(1100, 800);
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // Made only after `actions_` is filled, because the column keeps the actions it is given here.
    // The window is its parent and deletes it.
    column_ = new PageColumn(
        state_, actions_, [this](const WindowSelection& item) { deletions_.push_back(item); }, window_.get());
    layout->addWidget(column_);
    window_->show();
    pump();
}

// The window goes first, while the state and the queues still exist, and the pump then runs
// whatever its widgets left queued.
DetailPagesTest::~DetailPagesTest() {
    window_.reset();
    pump();
}

// Handling events can queue jobs and jobs can post events, so a round does both twice and only a
// round without jobs ends the loop. The limit of 20 keeps work that renews itself from hanging a
// test; reaching it returns without a failure.
void DetailPagesTest::pump() {
    for (int round = 0; round < 20; ++round) {
        QApplication::processEvents();
        std::size_t work = queue_.runUntilIdle() + executor_.runAll();
        QApplication::processEvents();
        work += queue_.runUntilIdle() + executor_.runAll();
        if (work == 0) {
            QApplication::processEvents();
            return;
        }
    }
}

void DetailPagesTest::open(const Meeting& meeting) {
    state_.applySelection(WindowSelection::meeting(meeting.id));
    pump();
}

// Each segment lasts a second. The commit gets the start the next line would have had: three lines
// from 0, spaced 2000, start at 0, 2000 and 4000 and are committed with 6000.
void DetailPagesTest::say(const Meeting& meeting, Segment::Channel channel,
                          const std::vector<std::string>& lines, std::int64_t firstMs,
                          std::int64_t spacingMs) {
    std::vector<Segment> segments;
    std::int64_t startMs = firstMs;
    for (const std::string& line : lines) {
        segments.push_back(wordSegment(meeting.id, channel, startMs, startMs + 1'000, line));
        startMs += spacingMs;
    }
    store_->commitSegments(segments, channel, startMs);
}

// Even turns go to the others and odd ones to you. Both channels are committed up to the same end,
// whichever side spoke last: three turns from 0, spaced 5000, give the others 0 and 10000, you
// 5000, and both the end 15000.
void DetailPagesTest::sayTurns(const Meeting& meeting, int count, std::int64_t firstMs,
                               std::int64_t spacingMs, const std::string& text) {
    std::vector<Segment> others;
    std::vector<Segment> you;
    for (int turn = 0; turn < count; ++turn) {
        const std::int64_t startMs = firstMs + turn * spacingMs;
        (turn % 2 == 0 ? others : you)
            .push_back(wordSegment(meeting.id,
                                   turn % 2 == 0 ? Segment::Channel::others : Segment::Channel::you, startMs,
                                   startMs + 1'000, text + std::to_string(turn)));
    }
    const std::int64_t endMs = firstMs + count * spacingMs;
    store_->commitSegments(others, Segment::Channel::others, endMs);
    store_->commitSegments(you, Segment::Channel::you, endMs);
}

QWidget* DetailPagesTest::page() const {
    return column_->page();
}

// Without the variable it returns before pumping, so a test can't rely on a snapshot to settle the
// page.
void DetailPagesTest::snapshot(const std::string& name) {
    const QString folder = qEnvironmentVariable("TAMSEL_SNAPSHOTS");
    if (folder.isEmpty()) {
        return;
    }
    pump();
    window_->grab().save(folder + "/" + QString::fromStdString(name) + ".png");
}

} // namespace tamsel::app::testing
