// The detector's rules on a scripted sound server and a clock moved by hand.
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "Core/Meetings/Detection/MeetingDetector.h"
#include "Platform/Testing/FakeAudioClients.h"
#include "Platform/Testing/LogCapture.h"
#include "Platform/Testing/ManualClock.h"

namespace tamsel {
namespace {

using namespace std::chrono_literals;
using platform::AudioClient;
using Signal = MeetingDetector::Signal;
using Started = MeetingDetector::Started;
using Ended = MeetingDetector::Ended;

// The fake's default input in these tests; 2 serves as the other input.
constexpr std::uint32_t microphone = 1;

// A client recording from an input (or, with `reading` false, connected only).
AudioClient recordingClient(std::uint32_t id, std::optional<std::int32_t> pid,
                            std::optional<std::string> bundleID,
                            std::optional<std::string> executable = std::nullopt, bool reading = true) {
    AudioClient client;
    client.id = id;
    client.processID = pid;
    client.readingInput = reading;
    client.bundleIdentifier = std::move(bundleID);
    client.executable = std::move(executable);
    return client;
}

// The client ids matter as well as the names: when several call applications read at once, the
// smallest id becomes the candidate, so Zoom with 3 goes before Discord with 7.
const AudioClient zoom = recordingClient(3, 300, "us.zoom.xos");
// It has no bundle identifier, so it both qualifies and gets its name through the executable.
const AudioClient discord = recordingClient(7, 700, std::nullopt, "Discord Helper");
const AudioClient slack = recordingClient(9, 900, "com.tinyspeck.slackmacgap.helper");

// The detector works on its own time, so a test changes the fake clients and then either settles
// or waits for a sleeper before it looks. Checking straight after a change would race with the
// detector's queued work.
class MeetingDetectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the detector is made, so that its running listener is on this input from the
        // start.
        clients_->setDefaultInput(microphone);
        detector_ = std::make_unique<MeetingDetector>(clients_, clock_);
        // The listeners are installed once this returns, so a test's first change is heard.
        settle();
    }

    // Returns once the detector has run every job queued so far: its own operations run in order.
    void settle() { detector_->signals(); }

    // Moves time on, waits for the woken check to read the clients, then for it to finish.
    void advanceThroughCheck(std::chrono::milliseconds duration) {
        settle(); // the clients read by work queued before
        // Counted before the clock moves, because the woken check may read the clients at once.
        const int before = clients_->clientQueries();
        clock_->advance(duration);
        // Settling alone would not do: the woken sleeper may not have queued its check yet, and
        // there would be nothing to wait for. The new query proves that the check is under way.
        ASSERT_TRUE(clients_->waitUntil([&] { return clients_->clientQueries() > before; }));
        settle();
    }

    // A call of `client` confirmed: candidate, two seconds, started.
    void startCall(const AudioClient& client) {
        clients_->setClients({client});
        // The clock may move only once the confirmation sleeps on it.
        ASSERT_TRUE(clock_->waitForSleepers(1));
        advanceThroughCheck(MeetingDetector::confirmationDelay);
    }

    // Everything `stream` got, once the detector has stopped and so finished it.
    std::vector<Signal> received(platform::AsyncStream<Signal>& stream) {
        // Stopping finishes the stream but keeps what it already holds, so the loop drains the
        // signals and then gets none. Without the stop the last `next` would block. The detector
        // is of no more use afterwards, so tests call this last.
        detector_->stop();
        std::vector<Signal> signals;
        while (auto signal = stream.next()) {
            signals.push_back(*signal);
        }
        return signals;
    }

    std::vector<std::string> logged() const {
        std::vector<std::string> messages;
        for (const platform::LogEntry& entry : log_.entries()) {
            if (entry.subsystem == "com.tamselvoice" && entry.category == "detector") {
                messages.push_back(entry.message);
            }
        }
        return messages;
    }

    // Declared first, so it captures from before the detector is made until after it is destroyed;
    // members go in reverse order.
    platform::LogCapture log_;
    std::shared_ptr<platform::FakeAudioClients> clients_ = platform::FakeAudioClients::make();
    std::shared_ptr<platform::ManualClock> clock_ = std::make_shared<platform::ManualClock>();
    std::unique_ptr<MeetingDetector> detector_;
};

// The second client reads input too but is no call application, so it leaves no line and does not
// affect the name.
TEST_F(MeetingDetectorTest, AConfirmedCallApplicationStartsACallNamedAfterItsApplication) {
    auto signals = detector_->signals();
    clients_->setClients({zoom, recordingClient(5, 500, "org.gnome.Recorder")});
    ASSERT_TRUE(clock_->waitForSleepers(1));
    EXPECT_EQ(logged(), std::vector<std::string>{"candidate Zoom pid 300"});

    // One millisecond short of the delay the confirmation must still be asleep; the single
    // millisecond that follows completes it.
    clock_->advance(MeetingDetector::confirmationDelay - 1ms);
    EXPECT_EQ(clock_->sleeperCount(), 1u);
    advanceThroughCheck(1ms);
    EXPECT_EQ(clock_->sleeperCount(), 0u);
    EXPECT_EQ(logged(), (std::vector<std::string>{"candidate Zoom pid 300", "started Zoom"}));
    EXPECT_EQ(received(signals), std::vector<Signal>{Started{"Zoom"}});
}

// Each client fails a different condition: the first is this very process, the second has no
// process id, the third only resembles a call application, and the fourth is not reading input.
TEST_F(MeetingDetectorTest, OurOwnProcessAndClientsWithoutAProcessAreNeverCandidates) {
    clients_->setClients({recordingClient(2, static_cast<std::int32_t>(::getpid()), "us.zoom.xos"),
                          recordingClient(4, std::nullopt, "us.zoom.xos"),
                          recordingClient(6, 600, "us.zoomx"),
                          recordingClient(8, 800, "us.zoom.xos", std::nullopt, false)});
    settle();
    // No sleeper means that no confirmation was begun.
    EXPECT_EQ(clock_->sleeperCount(), 0u);
    EXPECT_TRUE(logged().empty());
}

// Whether a client qualifies ignores letter case, but the helper names do not, and there is no
// bundle identifier to fall back on. That leaves the process id.
TEST_F(MeetingDetectorTest, AnExecutableInOtherLettersQualifiesButIsNamedByItsProcess) {
    auto signals = detector_->signals();
    startCall(recordingClient(7, 700, std::nullopt, "discord helper"));
    EXPECT_EQ(received(signals), std::vector<Signal>{Started{"pid 700"}});
}

TEST_F(MeetingDetectorTest, TwoCallApplicationsAtOnceStartOneCallForTheSmallerClient) {
    auto signals = detector_->signals();
    // Discord is listed first, so choosing Zoom comes from its smaller id and not from the order
    // of the list.
    clients_->setClients({discord, zoom});
    ASSERT_TRUE(clock_->waitForSleepers(1));
    clients_->setClients({zoom, discord}); // another change while confirming changes nothing
    settle();
    // Still the one confirmation; the change neither added a second nor ended the first.
    EXPECT_EQ(clock_->sleeperCount(), 1u);
    advanceThroughCheck(MeetingDetector::confirmationDelay);
    EXPECT_EQ(logged(), (std::vector<std::string>{"candidate Zoom pid 300", "started Zoom"}));
    EXPECT_EQ(received(signals), std::vector<Signal>{Started{"Zoom"}});
}

TEST_F(MeetingDetectorTest, EveryoneStoppingWithinTheConfirmationSendsNothing) {
    auto signals = detector_->signals();
    clients_->setClients({zoom});
    ASSERT_TRUE(clock_->waitForSleepers(1));
    // Half of the confirmation, so the clients vanish while it is still asleep.
    clock_->advance(1s);
    clients_->setClients({});
    settle();
    EXPECT_EQ(clock_->sleeperCount(), 0u); // cancelled

    // The confirmation itself finds its candidate gone while another one reads.
    clients_->setClients({zoom, discord});
    ASSERT_TRUE(clock_->waitForSleepers(1));
    // The confirmation is cut in two halves of a second each. Zoom leaves in between, but Discord
    // still reads, so the sleep is not cancelled and runs to its end, where the check misses Zoom.
    clock_->advance(1s);
    clients_->setClients({discord});
    advanceThroughCheck(1s);
    // One line for each of the two confirmations begun. Discord has none yet: the failed check
    // does not pick a new candidate by itself.
    EXPECT_EQ(logged(), (std::vector<std::string>{"candidate Zoom pid 300", "candidate Zoom pid 300"}));

    // The one left becomes a candidate at the next change.
    clients_->setClients({discord});
    ASSERT_TRUE(clock_->waitForSleepers(1));
    EXPECT_EQ(logged().back(), "candidate Discord pid 700");
    EXPECT_EQ(received(signals), std::vector<Signal>{});
}

TEST_F(MeetingDetectorTest, ACallEndsOnlyWhenNoCallApplicationReadsAnyMore) {
    auto signals = detector_->signals();
    startCall(zoom);
    // Slack joins before Zoom leaves, so there is no moment without a call application. The call
    // goes on under its first name, with no second start.
    clients_->setClients({zoom, slack});
    clients_->setClients({slack});
    settle();
    // Slack needs no confirmation of its own while a call is on.
    EXPECT_EQ(clock_->sleeperCount(), 0u);
    clients_->setClients({});
    settle();
    EXPECT_EQ(logged(), (std::vector<std::string>{"candidate Zoom pid 300", "started Zoom", "ended"}));
    EXPECT_EQ(received(signals), (std::vector<Signal>{Started{"Zoom"}, Ended{}}));
}

TEST_F(MeetingDetectorTest, AStreamOpenedDuringACallHearsOnlyItsEnd) {
    auto early = detector_->signals();
    startCall(zoom);
    // Opened after the start was sent; an earlier signal is not repeated for a new stream.
    auto late = detector_->signals();
    clients_->setReachable(false); // an unreadable list counts as nobody reading
    // Zoom is still listed as reading, so the end can come only from the list being unreadable.
    clients_->setClients({zoom});
    settle();
    EXPECT_EQ(received(early), (std::vector<Signal>{Started{"Zoom"}, Ended{}}));
    std::vector<Signal> lateSignals;
    // The stop inside `received` finished this stream too, so the loop ends.
    while (auto signal = late.next()) {
        lateSignals.push_back(*signal);
    }
    EXPECT_EQ(lateSignals, std::vector<Signal>{Ended{}});
}

TEST_F(MeetingDetectorTest, TheInputRunningForNobodyIsLookedAtOnceHalfASecondLater) {
    auto signals = detector_->signals();
    clients_->setRunning(microphone, true);
    ASSERT_TRUE(clock_->waitForSleepers(1));
    // The look finds the input running with no call application reading, which is logged but sends
    // no signal, as the empty stream at the end confirms.
    advanceThroughCheck(MeetingDetector::followUpDelay);
    EXPECT_EQ(logged(), std::vector<std::string>{"mic running, no process claims it"});
    // The look is not repeated until something changes again.
    EXPECT_EQ(clock_->sleeperCount(), 0u);

    // A later change arms a new look in place of one still waiting.
    clients_->setRunning(microphone, false);
    // Waits until there surely is a look to be replaced.
    ASSERT_TRUE(clock_->waitForSleepers(1));
    clients_->setRunning(microphone, true);
    settle(); // the waiting look is gone by now
    // After the settling above, this can only be the new look. Otherwise the old sleeper might
    // satisfy the wait, and the advance might come before the new one sleeps.
    ASSERT_TRUE(clock_->waitForSleepers(1));
    advanceThroughCheck(MeetingDetector::followUpDelay);
    // One line from the first look and one from the last; the replaced look wrote nothing.
    EXPECT_EQ(logged().size(), 2u);

    // A call application reading input needs no look.
    clients_->setClients({zoom});
    ASSERT_TRUE(clock_->waitForSleepers(1));
    clients_->setRunning(microphone, false);
    settle();
    EXPECT_EQ(clock_->sleeperCount(), 1u); // the confirmation only
    // Zoom never got past its confirmation, so there is no start either.
    EXPECT_EQ(received(signals), std::vector<Signal>{});
}

TEST_F(MeetingDetectorTest, TheRunningListenerFollowsTheDefaultInput) {
    EXPECT_EQ(clients_->runningInputs(), std::vector<std::uint32_t>{microphone});
    // Counting registrations shows a needless reinstall, which the list of followed inputs would
    // hide because it would look the same.
    const int registrations = clients_->registrationCount();
    clients_->setDefaultInput(std::nullopt); // none: the listener stays
    clients_->setDefaultInput(microphone);   // already followed: left alone
    settle();
    EXPECT_EQ(clients_->registrationCount(), registrations);
    EXPECT_EQ(clients_->runningInputs(), std::vector<std::uint32_t>{microphone});
    clients_->setDefaultInput(2);
    settle();
    // Exactly one new registration, and the old input is no longer followed.
    EXPECT_EQ(clients_->registrationCount(), registrations + 1);
    EXPECT_EQ(clients_->runningInputs(), std::vector<std::uint32_t>{2});
}

TEST_F(MeetingDetectorTest, AfterStopStreamsFinishAndLaterOnesStaySilent) {
    auto before = detector_->signals();
    detector_->stop();
    // Returns at once with none, since the stop finished the stream.
    EXPECT_EQ(before.next(), std::nullopt);
    EXPECT_EQ(clients_->listenerCount(), 0u);

    // A stream can still be opened after the stop. It stays open and gets nothing until the
    // detector is destroyed.
    auto after = detector_->signals();
    clients_->setClients({zoom});
    settle();
    EXPECT_EQ(clock_->sleeperCount(), 0u);
    detector_.reset(); // finishes it
    EXPECT_EQ(after.next(), std::nullopt);
    EXPECT_TRUE(logged().empty());
}

// Each row makes one kind of registration fail. If the clients or the default input cannot be
// listened to, no listener is left, not even one that did install; if only the running listener
// fails, the other two stay.
TEST(MeetingDetectorInstallTest, ListenersThatCannotBeInstalledAreLogged) {
    struct InstallCase {
        platform::FakeAudioClients::Topic failing;
        std::string line;
        std::size_t listenersLeft;
    };
    const InstallCase cases[] = {
        {platform::FakeAudioClients::Topic::clients,
         "system audio listeners failed to install; meeting detection is dead", 0},
        {platform::FakeAudioClients::Topic::defaultInput,
         "system audio listeners failed to install; meeting detection is dead", 0},
        {platform::FakeAudioClients::Topic::running,
         "device-running listener failed to install; meeting detection is dead", 2},
    };
    for (const InstallCase& item : cases) {
        platform::LogCapture log;
        auto clients = platform::FakeAudioClients::make();
        auto clock = std::make_shared<platform::ManualClock>();
        clients->setDefaultInput(microphone);
        // Has to come before the detector is made, which installs its listeners without being
        // asked.
        clients->setRegistrationsFail(item.failing, true);
        MeetingDetector detector(clients, clock);
        // The returned stream is not wanted: the call serves as the wait that `settle` gives in
        // the fixture above.
        detector.signals();
        EXPECT_EQ(clients->listenerCount(), item.listenersLeft) << item.line;
        std::vector<std::string> lines;
        for (const platform::LogEntry& entry : log.entries()) {
            if (entry.category == "detector") {
                lines.push_back(entry.message);
            }
        }
        // The whole list is compared, so a failure has to be logged once and with nothing beside
        // it.
        EXPECT_EQ(lines, std::vector<std::string>{item.line});
        // Without the running listener, client changes are still followed.
        clients->setClients({zoom});
        // Lets the detector handle the change first; without it, finding no sleeper below would
        // prove nothing.
        detector.signals();
        if (item.listenersLeft > 0) {
            EXPECT_TRUE(clock->waitForSleepers(1)) << item.line;
        } else {
            EXPECT_EQ(clock->sleeperCount(), 0u) << item.line;
        }
    }
}

} // namespace
} // namespace tamsel
