// The PulseAudio back end against a real server that each test starts for itself.
#include "Platform/Audio/AudioDeviceError.h"
#include "Platform/Audio/PulseAudio/PulseAudioDevices.h"
#include "Platform/Foundation/HostClock.h"
#include "tests/Support/PulseAudioServer.h"
#include "tests/Support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;
using tamsel::testing::PulseAudioServer;

// Starts a server for each test with one sine source and one null sink. The sink brings its own
// monitor source, so the tests have exactly one real source and one monitor to tell apart.
class PulseAudioDevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string whyNot;
        server_ = PulseAudioServer::start({"load-module module-sine-source source_name=sine rate=48000",
                                           "load-module module-null-sink sink_name=speakers",
                                           "set-default-source sine", "set-default-sink speakers"},
                                          whyNot);
        // Without a server the test is skipped before its body runs, so `devices_` is not used
        // while null.
        if (!server_)
            GTEST_SKIP() << "No PulseAudio server can start here: " << whyNot;
        devices_ = PulseAudioDevices::make();
    }

    std::unique_ptr<PulseAudioServer> server_;
    std::shared_ptr<PulseAudioDevices> devices_;
};

// Collects what a recording stream delivers, for a test thread to wait on.
struct Recording {
    // Guards the three fields below, which the data handler fills while the test thread reads
    // them.
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::size_t> sizes;
    std::vector<std::uint64_t> hostTimes;
    std::size_t bytes = 0;

    // Notes only the size and time of each buffer and leaves the samples unread. The handler
    // points to this object, so the object has to be there for as long as buffers arrive.
    RecordStream::DataHandler handler() {
        return [this](const void*, std::size_t size, std::uint64_t hostTime) {
            std::lock_guard lock(mutex);
            sizes.push_back(size);
            hostTimes.push_back(hostTime);
            bytes += size;
            arrived.notify_all();
            return true;
        };
    }
    // `wanted` is a total in bytes since construction, so a caller that wants more data adds to
    // the count it has already seen.
    bool waitFor(std::size_t wanted, std::chrono::milliseconds limit = 5s) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, limit, [&] { return bytes >= wanted; });
    }
};

TEST_F(PulseAudioDevicesTest, SourcesSinksAndDefaultsAreReadFromTheServer) {
    const auto sources = devices_->sources();
    const auto sine =
        std::find_if(sources.begin(), sources.end(), [](const AudioSource& s) { return s.name == "sine"; });
    // An ASSERT, because the iterator is dereferenced right after it.
    ASSERT_NE(sine, sources.end());
    EXPECT_FALSE(sine->isMonitor());
    EXPECT_FALSE(sine->description.empty());
    EXPECT_EQ(sine->sampleRate, 48000u);
    EXPECT_EQ(sine->channels, 1u);

    const auto sinks = devices_->sinks();
    // The server loads a single sink, so any other count means that the list is wrong or comes
    // from another server.
    ASSERT_EQ(sinks.size(), 1u);
    EXPECT_EQ(sinks[0].name, "speakers");
    // The link is checked in both directions: the sink gives its monitor by name, and the monitor
    // gives its sink by index.
    const auto monitor = std::find_if(sources.begin(), sources.end(), [&](const AudioSource& s) {
        return s.name == sinks[0].monitorSourceName;
    });
    ASSERT_NE(monitor, sources.end());
    // This must hold before `monitorOfSink` is dereferenced on the next line.
    ASSERT_TRUE(monitor->isMonitor());
    EXPECT_EQ(*monitor->monitorOfSink, sinks[0].index);

    EXPECT_EQ(devices_->defaultSourceName(), "sine");
    EXPECT_EQ(devices_->defaultSinkName(), "speakers");
}

TEST_F(PulseAudioDevicesTest, ListenersHearDefaultAndDeviceChangesUntilTheyUnsubscribe) {
    std::mutex mutex;
    std::condition_variable heard;
    std::vector<AudioDeviceChange> changes;
    // The mutex, condition and list are declared first, so they outlive the subscription whose
    // listener refers to them.
    auto subscription = devices_->subscribe([&](AudioDeviceChange change) {
        std::lock_guard lock(mutex);
        changes.push_back(change);
        heard.notify_all();
    });
    // Searches all changes heard so far, so an event that arrives before the wait begins is not
    // missed. Other kinds of change in between do no harm.
    const auto saw = [&](AudioDeviceChange change) {
        std::unique_lock lock(mutex);
        return heard.wait_for(lock, 5s,
                              [&] { return std::count(changes.begin(), changes.end(), change) > 0; });
    };

    // This also moves the default away from `sine`, so that setting it back further down is a real
    // change that a live listener would hear.
    ASSERT_TRUE(server_->pactl({"set-default-source", "speakers.monitor"}));
    EXPECT_TRUE(saw(AudioDeviceChange::defaultSource));
    ASSERT_TRUE(server_->pactl({"load-module", "module-null-sink", "sink_name=other"}));
    EXPECT_TRUE(saw(AudioDeviceChange::sinks));
    EXPECT_TRUE(saw(AudioDeviceChange::sources)); // the new sink's monitor

    // Unsubscribing comes before clearing the list. In the other order, an event that came in
    // between would be left in the list and fail the last check.
    subscription.reset();
    {
        std::lock_guard lock(mutex);
        changes.clear();
    }
    ASSERT_TRUE(server_->pactl({"set-default-source", "sine"}));
    // A query answered after the change proves the server has sent its events by then.
    EXPECT_EQ(devices_->defaultSourceName(), "sine");
    std::lock_guard lock(mutex);
    EXPECT_TRUE(changes.empty());
}

TEST_F(PulseAudioDevicesTest, ARecordStreamDeliversBoundedTimedBuffersOnlyWhileStarted) {
    auto stream = devices_->makeRecordStream({16000, 1, "test", false});
    Recording recording;
    stream->setHandlers(recording.handler(), nullptr);
    // 1280 is the largest buffer in bytes, as the size check below shows. At four bytes a frame
    // that is 320 frames, or 20 ms at 16000 Hz.
    stream->connect("sine", 1280);
    EXPECT_EQ(stream->sourceName(), "sine");
    EXPECT_EQ(stream->format(), (RecordStream::Format{16000, 1, true}));
    EXPECT_FALSE(stream->isRunning());

    // Taken before the start, as the lower reference for the capture times.
    const std::uint64_t before = HostClock::absoluteNanoseconds();
    stream->start();
    EXPECT_TRUE(stream->isRunning());
    // 16000 bytes are 4000 frames of four bytes, and at most 1280 bytes come at once, so at least
    // 13 buffers are checked below.
    ASSERT_TRUE(recording.waitFor(16000)); // a quarter of a second
    stream->stop(false);
    EXPECT_FALSE(stream->isRunning());
    {
        std::lock_guard lock(recording.mutex);
        for (std::size_t size : recording.sizes) {
            EXPECT_LE(size, 1280u);
            // A frame is one four-byte sample, so a buffer must not end in the middle of one.
            EXPECT_EQ(size % 4, 0u);
        }
        // Captured no earlier than the source's latency before the start, and not in the future.
        EXPECT_GT(recording.hostTimes.front(), before - 3'000'000'000ULL);
        EXPECT_LE(recording.hostTimes.back(), HostClock::absoluteNanoseconds());
    }
    // The total is read only after the stop, under the lock, and serves as the baseline for both
    // waits that follow.
    const std::size_t stoppedAt = [&] {
        std::lock_guard lock(recording.mutex);
        return recording.bytes;
    }();
    // Corked: nothing more, until it is started again.
    EXPECT_FALSE(recording.waitFor(stoppedAt + 1, 200ms));
    // A stopped stream can be started again without a new connect. The 3200 further bytes are 800
    // frames, or 50 ms.
    stream->start();
    EXPECT_TRUE(recording.waitFor(stoppedAt + 3200));
    stream->disconnect();
}

TEST_F(PulseAudioDevicesTest, SuspendingOrRemovingTheSourceIsReported) {
    auto stream = devices_->makeRecordStream({16000, 1, "test", false});
    std::mutex mutex;
    std::condition_variable heard;
    std::vector<RecordStream::Notice> notices;
    stream->setHandlers([](const void*, std::size_t, std::uint64_t) { return true; },
                        [&](RecordStream::Notice notice) {
                            std::lock_guard lock(mutex);
                            notices.push_back(notice);
                            heard.notify_all();
                        });
    stream->connect("sine", 1280);
    stream->start();
    // Looks through all notices so far. Each command below is followed by its own wait, so a
    // notice is seen before the next command is sent.
    const auto saw = [&](RecordStream::Notice notice) {
        std::unique_lock lock(mutex);
        return heard.wait_for(lock, 5s,
                              [&] { return std::count(notices.begin(), notices.end(), notice) > 0; });
    };
    ASSERT_TRUE(server_->pactl({"suspend-source", "sine", "1"}));
    EXPECT_TRUE(saw(RecordStream::Notice::suspended));
    ASSERT_TRUE(server_->pactl({"suspend-source", "sine", "0"}));
    EXPECT_TRUE(saw(RecordStream::Notice::resumed));
    // The server moves the stream of a source that goes away to another one.
    ASSERT_TRUE(server_->pactl({"unload-module", "module-sine-source"}));
    // With the sine source unloaded, the monitor of `speakers` is the only source left for the
    // stream to move to.
    EXPECT_TRUE(saw(RecordStream::Notice::moved));
    // The name must follow the move and not remain the one given to connect().
    EXPECT_EQ(stream->sourceName(), "speakers.monitor");
}

TEST_F(PulseAudioDevicesTest, AStreamForAMissingSourceFailsToConnect) {
    auto stream = devices_->makeRecordStream({16000, 1, "test", false});
    // The stream was created without trouble; the source name is first used, and refused, when
    // connecting.
    EXPECT_THROW(stream->connect("no-such-source", 1280), AudioDeviceError);
}

TEST(PulseAudioDevicesUnreachableTest, EveryRequestFailsWhenNoServerAnswers) {
    tamsel::testing::TemporaryDirectory directory;
    tamsel::testing::ScopedEnvironment environment;
    // The path lies in a new temporary directory where no server listens, so a server already
    // running on the machine is not reached by accident.
    environment.set("PULSE_SERVER", "unix:" + (directory.path() / "nothing").string());
    auto devices = PulseAudioDevices::make();
    EXPECT_THROW(devices->sources(), AudioDeviceError);
    EXPECT_THROW(devices->defaultSourceName(), AudioDeviceError);
    EXPECT_THROW(devices->subscribe([](AudioDeviceChange) {}), AudioDeviceError);
    // Here creating the stream already fails, whereas with a server a missing source is reported
    // only by connect().
    EXPECT_THROW(devices->makeRecordStream({16000, 1, "test", false}), AudioDeviceError);
}

} // namespace
} // namespace platform
