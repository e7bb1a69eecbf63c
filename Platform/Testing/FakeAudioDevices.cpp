/*
 * Plays a sound server in memory, answering queries, subscriptions and recording streams from
 * state that test calls set. That state is guarded by mutex_, which is not recursive, so check(),
 * changed() and scriptFor() run before it is taken or after it is released. Setters of sources,
 * sinks and defaults release mutex_ and then go through notify(), which holds notifying_ while
 * listeners run. Stream steps and several other changes raise changes_ and signal changed_, on
 * which waitUntil() and held starts sleep. Subscriptions and stream handles share ownership of the
 * fake, so it outlives them.
 */
#include "Platform/Testing/FakeAudioDevices.h"

#include <algorithm>

#include "Platform/Audio/AudioDeviceError.h"

namespace platform {
namespace {

// PulseAudio's "connection refused".
constexpr int unreachableCode = 6;

} // namespace

// Keeps one entry of listeners_ registered for as long as it lives. The id, not the listener, is
// the key, so equal listeners registered twice are removed independently.
class FakeAudioDevices::Subscription final : public DeviceSubscription {
public:
    Subscription(std::shared_ptr<FakeAudioDevices> devices, std::uint64_t id)
        : devices_(std::move(devices)), id_(id) {}
    ~Subscription() override {
        {
            // mutex_ is released at the end of this block, before notifying_ is taken. notify()
            // takes mutex_ while holding notifying_, so waiting for notifying_ with mutex_ held
            // could deadlock. Because notifying_ is recursive, a listener may drop its own
            // subscription from inside its call.
            std::lock_guard lock(devices_->mutex_);
            devices_->listeners_.erase(id_);
            ++devices_->changes_;
            devices_->changed_.notify_all();
        }
        // A notification in progress on another thread finishes before the listener counts as gone.
        std::lock_guard notifying(devices_->notifying_);
    }

private:
    std::shared_ptr<FakeAudioDevices> devices_;
    std::uint64_t id_;
};

// The code's handle on a fake stream.
class FakeAudioDevices::Stream final : public RecordStream {
public:
    Stream(std::shared_ptr<FakeAudioDevices> devices, std::shared_ptr<FakeRecordStream> stream)
        : devices_(std::move(devices)), stream_(std::move(stream)) {}
    ~Stream() override {
        // An exception leaving a destructor would end the program, so a failing disconnect is
        // swallowed here, while disconnect() itself passes it on. Waiters are woken either way.
        try {
            stream_->disconnect();
        } catch (...) {
        }
        devices_->changed();
    }

    void setHandlers(DataHandler data, NoticeHandler notice) override {
        stream_->setHandlers(std::move(data), std::move(notice));
    }
    void connect(const std::string& sourceName, std::size_t maximumBufferBytes) override {
        // Throws when the server is unreachable, before the stream is touched. The script is
        // looked up at connect time, so one set after the stream was made still applies.
        devices_->check();
        stream_->connect(sourceName, maximumBufferBytes, devices_->scriptFor(sourceName));
        devices_->changed();
    }
    std::string sourceName() const override { return stream_->sourceName(); }
    Format format() const override { return stream_->format(); }
    void start() override {
        try {
            // The hold is handed over as a callback that blocks the starting thread while starts
            // are held. No lock of this class is held at this point, so other threads can still
            // release it.
            stream_->start([this] { devices_->waitWhileStartsHeld(); });
        } catch (...) {
            // A failed start also wakes waiters before it is rethrown, so a condition that looks
            // for the failure is re-checked. stop() and disconnect() follow the same pattern.
            devices_->changed();
            throw;
        }
        devices_->changed();
    }
    void stop(bool immediate) override {
        try {
            stream_->stop(immediate);
        } catch (...) {
            devices_->changed();
            throw;
        }
        devices_->changed();
    }
    bool isRunning() const override { return stream_->running(); }
    void disconnect() override {
        try {
            stream_->disconnect();
        } catch (...) {
            devices_->changed();
            throw;
        }
        devices_->changed();
    }

private:
    std::shared_ptr<FakeAudioDevices> devices_;
    std::shared_ptr<FakeRecordStream> stream_;
};

std::shared_ptr<FakeAudioDevices> FakeAudioDevices::make() {
    // The constructor is private, so std::make_shared could not call it. Ownership by a shared_ptr
    // is required because subscribe() and makeRecordStream() call shared_from_this().
    return std::shared_ptr<FakeAudioDevices>(new FakeAudioDevices());
}

// Gate for calls that need the server. The count goes up before the reachability test, so refused
// calls are counted too, as are subscriptions, new streams and stream connects. It locks mutex_
// itself and must not be called with it held.
void FakeAudioDevices::check() const {
    std::lock_guard lock(mutex_);
    ++queries_;
    if (!reachable_) {
        throw AudioDeviceError(unreachableCode, "Fake sound server cannot be reached.");
    }
}

std::vector<AudioSource> FakeAudioDevices::sources() {
    check();
    std::lock_guard lock(mutex_);
    return sources_;
}

std::vector<AudioSink> FakeAudioDevices::sinks() {
    check();
    std::lock_guard lock(mutex_);
    return sinks_;
}

std::string FakeAudioDevices::defaultSourceName() {
    check();
    std::lock_guard lock(mutex_);
    return defaultSource_;
}

std::string FakeAudioDevices::defaultSinkName() {
    check();
    std::lock_guard lock(mutex_);
    return defaultSink_;
}

std::unique_ptr<DeviceSubscription> FakeAudioDevices::subscribe(Listener listener) {
    check();
    std::lock_guard lock(mutex_);
    if (subscriptionsFail_) {
        throw AudioDeviceError(unreachableCode, "Fake sound server refused the subscription.");
    }
    // Ids only grow and are not reused, so a late removal cannot hit a newer listener. As map keys
    // they also make notify() call listeners in order of subscription.
    const std::uint64_t id = nextListener_++;
    listeners_.emplace(id, std::make_shared<Listener>(std::move(listener)));
    ++changes_;
    changed_.notify_all();
    return std::make_unique<Subscription>(shared_from_this(), id);
}

std::unique_ptr<RecordStream> FakeAudioDevices::makeRecordStream(const RecordStream::Options& options) {
    check();
    auto stream = std::make_shared<FakeRecordStream>(options);
    {
        std::lock_guard lock(mutex_);
        // A refused stream throws before it is stored, so it neither appears in streams() nor
        // shifts the ordinals used by waitForStartedStream().
        if (creationError_ != 0) {
            throw AudioDeviceError(creationError_, "Fake sound server refused the stream.");
        }
        // The fake keeps its own reference, so a test can still inspect the stream after the code
        // under test has destroyed its handle.
        streams_.push_back(stream);
    }
    changed();
    return std::make_unique<Stream>(shared_from_this(), std::move(stream));
}

// Rounds from different threads run one after another under notifying_. Listeners run without
// mutex_, so they may query the fake, change it or subscribe; a change made by a listener starts a
// nested round on the same thread.
void FakeAudioDevices::notify(AudioDeviceChange change) {
    std::lock_guard notifying(notifying_);
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Listener>>> listeners;
    {
        std::lock_guard lock(mutex_);
        // Listeners are called from this copy, so the map may change during the round. The shared
        // pointers keep a listener alive even if it unsubscribes itself while running. One added
        // during the round waits for the next.
        listeners.assign(listeners_.begin(), listeners_.end());
        ++changes_;
        changed_.notify_all();
    }
    for (const auto& [id, listener] : listeners) {
        {
            // Unsubscribed by an earlier listener of this round.
            std::lock_guard lock(mutex_);
            if (!listeners_.contains(id)) {
                continue;
            }
        }
        (*listener)(change);
    }
}

void FakeAudioDevices::setSources(std::vector<AudioSource> sources) {
    {
        std::lock_guard lock(mutex_);
        sources_ = std::move(sources);
    }
    notify(AudioDeviceChange::sources);
}

void FakeAudioDevices::addSource(AudioSource source) {
    {
        std::lock_guard lock(mutex_);
        sources_.push_back(std::move(source));
    }
    notify(AudioDeviceChange::sources);
}

void FakeAudioDevices::removeSource(std::uint32_t index) {
    {
        std::lock_guard lock(mutex_);
        // Removes every source with this index. Listeners are notified even when none matched.
        std::erase_if(sources_, [&](const AudioSource& source) { return source.index == index; });
    }
    notify(AudioDeviceChange::sources);
}

void FakeAudioDevices::setDefaultSource(std::string name) {
    {
        std::lock_guard lock(mutex_);
        // Setting the same name again returns before notify(), so listeners see real changes only.
        if (defaultSource_ == name) {
            return;
        }
        defaultSource_ = std::move(name);
    }
    notify(AudioDeviceChange::defaultSource);
}

void FakeAudioDevices::setSinks(std::vector<AudioSink> sinks) {
    {
        std::lock_guard lock(mutex_);
        sinks_ = std::move(sinks);
    }
    notify(AudioDeviceChange::sinks);
}

void FakeAudioDevices::setDefaultSink(std::string name) {
    {
        std::lock_guard lock(mutex_);
        if (defaultSink_ == name) {
            return;
        }
        defaultSink_ = std::move(name);
    }
    notify(AudioDeviceChange::defaultSink);
}

void FakeAudioDevices::emit(AudioDeviceChange change) {
    notify(change);
}

void FakeAudioDevices::setReachable(bool reachable) {
    std::lock_guard lock(mutex_);
    // Takes effect at the next check(). Neither listeners nor waiters are told, and existing
    // subscriptions stay registered.
    reachable_ = reachable;
}

void FakeAudioDevices::setSubscriptionsFail(bool fail) {
    std::lock_guard lock(mutex_);
    subscriptionsFail_ = fail;
}

std::size_t FakeAudioDevices::listenerCount() const {
    std::lock_guard lock(mutex_);
    return listeners_.size();
}

int FakeAudioDevices::queryCount() const {
    std::lock_guard lock(mutex_);
    return queries_;
}

void FakeAudioDevices::setStreamScript(const std::string& sourceName, FakeRecordStream::Script script) {
    std::lock_guard lock(mutex_);
    scripts_[sourceName] = std::move(script);
}

void FakeAudioDevices::setStreamCreationError(int code) {
    std::lock_guard lock(mutex_);
    creationError_ = code;
}

// An exact name wins, then the script for all other sources, then a default-constructed one. The
// script is returned by value, so later changes to scripts_ do not reach the caller.
FakeRecordStream::Script FakeAudioDevices::scriptFor(const std::string& sourceName) const {
    std::lock_guard lock(mutex_);
    auto found = scripts_.find(sourceName);
    if (found == scripts_.end()) {
        found = scripts_.find("");
    }
    return found == scripts_.end() ? FakeRecordStream::Script{} : found->second;
}

void FakeAudioDevices::holdStarts(bool hold) {
    std::lock_guard lock(mutex_);
    holdStarts_ = hold;
    ++changes_;
    // Held starts and waitUntil() sleep on the same condition variable with different predicates,
    // so all are woken and each re-checks its own.
    changed_.notify_all();
}

int FakeAudioDevices::heldStarts() const {
    std::lock_guard lock(mutex_);
    return heldStarts_;
}

void FakeAudioDevices::waitWhileStartsHeld() {
    std::unique_lock lock(mutex_);
    if (!holdStarts_) {
        return;
    }
    // The count is raised and announced before blocking, so a test can wait until heldStarts() is
    // 1, act while the start is open, then call holdStarts(false), after which the count returns
    // to 0.
    ++heldStarts_;
    ++changes_;
    changed_.notify_all();
    // Waiting releases mutex_, which lets holdStarts() get in to clear the flag.
    changed_.wait(lock, [&] { return !holdStarts_; });
    --heldStarts_;
    ++changes_;
    changed_.notify_all();
}

std::vector<std::shared_ptr<FakeRecordStream>> FakeAudioDevices::streams() const {
    std::lock_guard lock(mutex_);
    return streams_;
}

void FakeAudioDevices::changed() {
    std::lock_guard lock(mutex_);
    ++changes_;
    changed_.notify_all();
}

bool FakeAudioDevices::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    // Fixed once, so repeated wake-ups do not extend the total wait. The time the condition itself
    // takes is not cut short.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mutex_);
    while (true) {
        // Read before the condition runs so that no change is lost: if seen is 7 and another
        // thread raises changes_ to 8 during the check, the wait below returns at once and the
        // condition is tried again.
        const std::uint64_t seen = changes_;
        // The condition reads the fake (and its streams) itself, so it is checked without the lock.
        lock.unlock();
        if (condition()) {
            return true;
        }
        lock.lock();
        if (!changed_.wait_until(lock, deadline, [&] { return changes_ != seen; })) {
            lock.unlock();
            // One last check at the deadline, so the result reflects the state at that moment.
            return condition();
        }
    }
}

std::shared_ptr<FakeRecordStream> FakeAudioDevices::waitForStartedStream(std::size_t ordinal,
                                                                         std::chrono::milliseconds timeout) {
    std::shared_ptr<FakeRecordStream> found;
    // The result can be ignored because found is set only when the condition holds, and stays null
    // on a time-out. With one stream made, ordinal 1 fails the size test and keeps waiting.
    waitUntil(
        [&] {
            const auto all = streams();
            if (all.size() <= ordinal || all[ordinal]->startCount() == 0) {
                return false;
            }
            found = all[ordinal];
            return true;
        },
        timeout);
    return found;
}

} // namespace platform
