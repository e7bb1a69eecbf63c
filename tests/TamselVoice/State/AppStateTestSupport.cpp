/*
 * Gives the state tests their common ground: a fixture that joins an AppState to a store, a main
 * queue and a manual executor, makers of sample data, and a counter of change notices. Queued work
 * waits until a test calls settle() or settleUntil(), so a test decides when the effects of a
 * change appear.
 */
#include "tests/TamselVoice/State/AppStateTestSupport.h"

#include <chrono>
#include <thread>
#include <utility>

namespace tamsel::app::testing {

Notices::Notices(std::function<void()> read) : read_(std::move(read)) {
    track();
}

void Notices::track() {
    // A tracking ends with its first notice, so the callback tracks again at once; without that
    // the count would stop at 1. The callback reaches track() through this, so a Notices has to
    // live as long as the fields it read can still change.
    withObservationTracking(read_, [this, count = count_] {
        ++*count;
        track();
    });
}

Segment wordSegment(const platform::UUID& meetingID, Segment::Channel channel, std::int64_t startMs,
                    std::int64_t endMs, std::string text) {
    // The word takes its copy of the text before the return statement moves the text away.
    Word word{text, startMs, endMs};
    return Segment{platform::UUID::random(), meetingID, channel, startMs, endMs, std::move(text), {word}};
}

AppStateTest::AppStateTest()
    : defaults_(home_.configHome() / "defaults.json"),
      store_(std::make_shared<Store>(home_.dataHome() / "store")),
      state_(queue_, executor_, clock_, defaults_) {
    // A new state holds no store, so it is handed over here.
    state_.store.set(store_);
}

std::vector<MeetingRow> meetingRowsOnDays(int count) {
    std::vector<MeetingRow> rows;
    for (int index = 0; index < count; ++index) {
        // Index 0 starts at 1,700,000,000 and index 1 at 1,700,086,400. The sum is an int, so with
        // 32 bits a count of up to 5,180 fits.
        const platform::Date start = platform::Date::fromSecondsSince1970(1'700'000'000 + index * 86'400);
        rows.push_back(MeetingRow::make(platform::UUID::random(), "Weekly sync " + std::to_string(index), "",
                                        start, std::nullopt, std::nullopt, start, {}));
    }
    return rows;
}

Meeting AppStateTest::insertedMeeting(std::string title) {
    Meeting meeting;
    meeting.id = platform::UUID::random();
    meeting.startedAt = platform::Date::fromMillisecondsSince1970(1'700'000'000'000);
    meeting.title = std::move(title);
    // The file names come from the id, so meetings with the same title do not share a recording
    // path.
    meeting.you = Meeting::Channel{home_.dataHome() / (meeting.id.uuidString() + "-you.wav"), 0, 0, 0};
    meeting.others = Meeting::Channel{home_.dataHome() / (meeting.id.uuidString() + "-others.wav"), 0, 0, 0};
    store_->insert(meeting);
    return meeting;
}

void AppStateTest::settle() {
    // Either side may queue work for the other, so both are drained in each round until a round
    // runs nothing at all.
    while (queue_.runUntilIdle() + executor_.runAll() > 0) {
    }
}

bool AppStateTest::settleUntil(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (true) {
        settle();
        // Asked after settling and before the time limit is looked at, so a condition that holds
        // in the last round still counts.
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        // Gives other threads time to post their work before the next round.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace tamsel::app::testing
