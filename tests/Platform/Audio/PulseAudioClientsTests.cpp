// The clients back end against a real server that each test starts, with parecord as the other programs.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "Platform/Audio/AudioDeviceError.h"
#include "Platform/Audio/PulseAudio/PulseAudioClients.h"
#include "Platform/Audio/PulseAudio/PulseAudioDevices.h"
#include "tests/Support/PulseAudioServer.h"
#include "tests/Support/RecordingClient.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using tamsel::testing::PulseAudioServer;
using tamsel::testing::RecordingClient;

// Gives each test a server of its own with two sine sources, `sine` and `other`, and a null sink
// whose monitor is a third source. The known defaults let tests name what a recorder reads and
// what a change of default should do.
class PulseAudioClientsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string whyNot;
        server_ = PulseAudioServer::start({"load-module module-sine-source source_name=sine rate=16000",
                                           "load-module module-sine-source source_name=other rate=16000",
                                           "load-module module-null-sink sink_name=speakers",
                                           "set-default-source sine", "set-default-sink speakers"},
                                          whyNot);
        // The skip returns from SetUp and keeps the test body from running, so `clients_` may stay
        // null here.
        if (!server_)
            GTEST_SKIP() << "No PulseAudio server can start here: " << whyNot;
        clients_ = PulseAudioClients::make();
    }

    // A failed start is recorded as a test failure but still returns null, so a caller has to
    // check the pointer before using it.
    std::unique_ptr<RecordingClient> record(const RecordingClient::Options& options) {
        std::string whyNot;
        auto client = RecordingClient::start(options, whyNot);
        EXPECT_TRUE(client) << whyNot;
        return client;
    }

    // The client with that process, once the server lists it as `readingInput` says.
    std::optional<AudioClient> waitForClient(pid_t process, bool readingInput) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // Process and reading state must match in the same entry. A client that is listed but not
        // yet in the wanted state is polled for again, every 20 ms for up to ten seconds, and then
        // the result is empty.
        while (std::chrono::steady_clock::now() < deadline) {
            for (const AudioClient& client : clients_->clients()) {
                if (client.processID == process && client.readingInput == readingInput) {
                    return client;
                }
            }
            // Another program is coming up; nothing of ours is waited for.
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }

    // The server hands out the indexes, so tests look them up by name. The 0 returned for an
    // unknown name could be a real index; the recorded failure is what tells them apart.
    std::uint32_t sourceIndex(const std::string& name) {
        auto devices = PulseAudioDevices::make();
        for (const AudioSource& source : devices->sources()) {
            if (source.name == name) {
                return source.index;
            }
        }
        ADD_FAILURE() << "no source " << name;
        return 0;
    }

    // Members are destroyed in reverse order, so the fixture lets go of `clients_` before its
    // server.
    std::unique_ptr<PulseAudioServer> server_;
    std::shared_ptr<PulseAudioClients> clients_;
};

// Counts a listener's calls, for the test thread to wait on.
struct Calls {
    // Guards `count`, which the listener raises while the test thread reads it.
    std::mutex mutex;
    std::condition_variable arrived;
    int count = 0;

    // The listener keeps a pointer to this object, which must therefore outlive the subscription
    // it is given to.
    AudioClients::Listener listener() {
        return [this] {
            std::lock_guard lock(mutex);
            ++count;
            arrived.notify_all();
        };
    }
    // `wanted` is the total since construction, not the number of further calls. A call that came
    // before the wait still counts, so after waitFor(1) the next event is awaited with waitFor(2).
    bool waitFor(int wanted, std::chrono::milliseconds limit = 5s) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, limit, [&] { return count >= wanted; });
    }
    // Reads the count without waiting, for checks that nothing more has arrived.
    int now() {
        std::lock_guard lock(mutex);
        return count;
    }
};

TEST_F(PulseAudioClientsTest, AClientRecordingAnInputIsListedWithItsProcessAndNames) {
    auto zoom = record({"Zoom", "zoom", ""});
    auto screen = record({"Screen Recorder", "obs", "speakers.monitor"});
    ASSERT_TRUE(zoom && screen);

    // The recorder is a separate process, so it has to be waited for before the direct queries
    // further down can rely on it.
    const auto call = waitForClient(zoom->processID(), true);
    ASSERT_TRUE(call);
    EXPECT_EQ(call->bundleIdentifier, "zoom");
    EXPECT_EQ(call->executable, "zoom");
    EXPECT_EQ(call->name, "Zoom");
    // Recording what the speakers play is no use of a microphone.
    const auto monitor = waitForClient(screen->processID(), false);
    ASSERT_TRUE(monitor);
    EXPECT_EQ(monitor->executable, "obs");

    const auto applications = clients_->runningApplications();
    // All four properties are tested in one predicate, so they must belong to a single entry and
    // not be spread over several.
    EXPECT_NE(std::ranges::find_if(applications,
                                   [&](const RunningApplication& application) {
                                       return application.bundleID == "zoom" &&
                                              application.localizedName == "Zoom" &&
                                              application.processIdentifier == zoom->processID() &&
                                              application.activationPolicy == ActivationPolicy::regular;
                                   }),
              applications.end());
    EXPECT_EQ(clients_->defaultInput(), sourceIndex("sine"));
    // Zoom keeps `sine` running, while nobody reads `other`.
    EXPECT_TRUE(clients_->isRunningSomewhere(sourceIndex("sine")));
    EXPECT_FALSE(clients_->isRunningSomewhere(sourceIndex("other")));
    // An index that no source has is an error, not merely a source at rest.
    EXPECT_THROW(clients_->isRunningSomewhere(9999), AudioDeviceError);
}

TEST_F(PulseAudioClientsTest, OurOwnConnectionsCarryOurProcessAndAnIdleOneReadsNothing) {
    auto devices = PulseAudioDevices::make();
    auto stream = devices->makeRecordStream({16000, 1, "test", false});
    stream->setHandlers([](const void*, std::size_t, std::uint64_t) { return true; }, nullptr);
    stream->connect("sine", 1280);
    // Connected corked: not reading yet.
    const auto corked = waitForClient(::getpid(), false);
    ASSERT_TRUE(corked);
    EXPECT_EQ(corked->bundleIdentifier, "com.tamselvoice.app");
    EXPECT_EQ(corked->name, "Tamsel Voice");
    stream->start();
    // Starting the stream must turn the entry for this process from idle to reading.
    EXPECT_TRUE(waitForClient(::getpid(), true));
    stream->disconnect();
}

TEST_F(PulseAudioClientsTest, ListenersHearClientsTheDefaultInputAndItsRunningState) {
    // The counters are declared before the subscriptions and so are destroyed after them, which
    // keeps the listeners' pointers valid.
    Calls clientCalls;
    Calls defaultCalls;
    Calls runningCalls;
    const std::uint32_t sine = sourceIndex("sine");
    auto clientsSubscription = clients_->listenToClients(clientCalls.listener());
    auto defaultSubscription = clients_->listenToDefaultInput(defaultCalls.listener());
    auto runningSubscription = clients_->listenToRunning(sine, runningCalls.listener());

    auto zoom = record({"Zoom", "zoom", ""});
    ASSERT_TRUE(zoom);
    EXPECT_TRUE(clientCalls.waitFor(1));
    EXPECT_TRUE(runningCalls.waitFor(1)); // sine runs now
    zoom->stop();
    EXPECT_TRUE(runningCalls.waitFor(2)); // and no longer

    // Starting and stopping a recorder leaves the default input alone, so its listener must still
    // be silent.
    EXPECT_EQ(defaultCalls.now(), 0);
    ASSERT_TRUE(server_->pactl({"set-default-source", "other"}));
    EXPECT_TRUE(defaultCalls.waitFor(1));
    EXPECT_EQ(clients_->defaultInput(), sourceIndex("other"));

    // Gone listeners hear nothing; a query answered after the change shows its events were sent.
    defaultSubscription.reset();
    runningSubscription.reset();
    ASSERT_TRUE(server_->pactl({"set-default-source", "sine"}));
    // The new recorder sets `sine` running again, which a live running listener would have counted
    // as a third call. Waiting until it is listed gives such a call time to arrive.
    auto again = record({"Zoom", "zoom", ""});
    ASSERT_TRUE(waitForClient(again->processID(), true));
    EXPECT_EQ(defaultCalls.now(), 1);
    EXPECT_EQ(runningCalls.now(), 2);
}

TEST_F(PulseAudioClientsTest, FollowingAnInputThatIsGoneFails) {
    // The failure must come from the subscription itself, instead of leaving a listener that never
    // hears anything.
    EXPECT_THROW(clients_->listenToRunning(9999, [] {}), AudioDeviceError);
}

TEST(PulseAudioClientsUnreachableTest, EveryRequestFailsWhenNoServerAnswers) {
    tamsel::testing::TemporaryDirectory directory;
    tamsel::testing::ScopedEnvironment environment;
    // The variable is set before the clients object is made, so that its connection looks for a
    // socket that nobody serves.
    environment.set("PULSE_SERVER", "unix:" + (directory.path() / "nothing").string());
    // Making the object must succeed even without a server; it is the requests that throw.
    auto clients = PulseAudioClients::make();
    EXPECT_THROW(clients->clients(), AudioDeviceError);
    EXPECT_THROW(clients->defaultInput(), AudioDeviceError);
    EXPECT_THROW(clients->listenToClients([] {}), AudioDeviceError);
}

} // namespace
} // namespace platform
