#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Audio/AudioDevices.h"
#include "Platform/Testing/FakeRecordStream.h"

namespace platform {

// A sound server in whatever state a test sets: sources, sinks and defaults, change events, a server
// that cannot be reached, and recording streams whose every step can be scripted to fail or held open.
// Listeners are called on the thread that makes the change, after the change. Make it with make().
class FakeAudioDevices final : public AudioDevices, public std::enable_shared_from_this<FakeAudioDevices> {
public:
    static std::shared_ptr<FakeAudioDevices> make();

    std::vector<AudioSource> sources() override;
    std::vector<AudioSink> sinks() override;
    std::string defaultSourceName() override;
    std::string defaultSinkName() override;
    std::unique_ptr<DeviceSubscription> subscribe(Listener listener) override;
    std::unique_ptr<RecordStream> makeRecordStream(const RecordStream::Options& options) override;

    // The server's state. Each change notifies the listeners of the matching kind; a default notifies
    // only when it changes.
    void setSources(std::vector<AudioSource> sources);
    void addSource(AudioSource source);
    void removeSource(std::uint32_t index);
    void setDefaultSource(std::string name);
    void setSinks(std::vector<AudioSink> sinks);
    void setDefaultSink(std::string name);
    // Sends a change event without changing anything.
    void emit(AudioDeviceChange change);
    // An unreachable server fails every query, subscription and new stream.
    void setReachable(bool reachable);
    void setSubscriptionsFail(bool fail);
    std::size_t listenerCount() const;
    // The number of source, sink and default queries answered or refused so far.
    int queryCount() const;

    // Streams connecting to `sourceName` answer as `script` says ("" for every other source).
    void setStreamScript(const std::string& sourceName, FakeRecordStream::Script script);
    // Every new stream fails to be made with this code (0: they are made).
    void setStreamCreationError(int code);
    // While held, stream starts block (counted by heldStarts()) until released.
    void holdStarts(bool hold);
    int heldStarts() const;

    // Every stream made so far, oldest first.
    std::vector<std::shared_ptr<FakeRecordStream>> streams() const;
    // Waits in real time until `condition` holds, re-checked whenever a stream or the server changes;
    // false when `timeout` passes first. Meant to catch the code's own threads, not to pass time.
    bool waitUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Waits for the `ordinal`-th stream (from 0) to be started; null on time-out.
    std::shared_ptr<FakeRecordStream>
    waitForStartedStream(std::size_t ordinal, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Wakes waitUntil(); streams call it when they change.
    void changed();

private:
    class Subscription;
    class Stream;

    FakeAudioDevices() = default;
    void check() const;
    void notify(AudioDeviceChange change);
    FakeRecordStream::Script scriptFor(const std::string& sourceName) const;
    void waitWhileStartsHeld();

    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::uint64_t changes_ = 0;
    // Held while listeners are called; a subscription that ends waits for it.
    std::recursive_mutex notifying_;
    std::vector<AudioSource> sources_;
    std::vector<AudioSink> sinks_;
    std::string defaultSource_;
    std::string defaultSink_;
    bool reachable_ = true;
    bool subscriptionsFail_ = false;
    mutable int queries_ = 0;
    std::map<std::uint64_t, std::shared_ptr<Listener>> listeners_;
    std::uint64_t nextListener_ = 0;
    std::map<std::string, FakeRecordStream::Script> scripts_;
    int creationError_ = 0;
    bool holdStarts_ = false;
    int heldStarts_ = 0;
    std::vector<std::shared_ptr<FakeRecordStream>> streams_;
};

} // namespace platform
