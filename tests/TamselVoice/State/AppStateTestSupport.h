#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Model/Meeting.h"
#include "Core/Model/MeetingRow.h"
#include "Core/Model/Segment.h"
#include "Core/Store/Store.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Testing/ManualClock.h"
#include "Platform/Testing/ManualExecutor.h"
#include "TamselVoice/State/AppState.h"
#include "tests/Support/ScopedEnvironment.h"

namespace tamsel::app::testing {

// How often the scopes that read through one call were told of a change; each notice re-tracks, as a
// view that renders again would.
class Notices {
public:
    explicit Notices(std::function<void()> read);
    Notices(const Notices&) = delete;
    Notices& operator=(const Notices&) = delete;

    int count() const { return *count_; }

private:
    void track();

    std::function<void()> read_;
    std::shared_ptr<int> count_ = std::make_shared<int>(0);
};

// A segment with one word spanning it.
Segment wordSegment(const platform::UUID& meetingID, Segment::Channel channel, std::int64_t startMs,
                    std::int64_t endMs, std::string text);

// Rows of `count` meetings without an end, each a day after the one before: more than a window's height.
std::vector<MeetingRow> meetingRowsOnDays(int count);

// An AppState on its own main queue and a manual executor, over a real store file in a private home.
class AppStateTest : public ::testing::Test {
protected:
    AppStateTest();

    // A recording meeting stored as the recorder creates it.
    Meeting insertedMeeting(std::string title = "Weekly sync");
    // Runs main-queue work and queued store steps until neither has any left.
    void settle();
    // Settles again and again, in real time, until `done` holds: for work that threads of the state post.
    // False when it still does not hold after a few seconds.
    bool settleUntil(const std::function<bool()>& done);

    tamsel::testing::IsolatedHome home_;
    platform::UserDefaults defaults_;
    platform::MainQueue queue_;
    platform::ManualExecutor executor_;
    std::shared_ptr<platform::ManualClock> clock_ = std::make_shared<platform::ManualClock>();
    std::shared_ptr<Store> store_;
    AppState state_;
};

} // namespace tamsel::app::testing
