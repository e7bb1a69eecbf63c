/*
 * Keeps a lid state and a map of numbered watchers; watch() adds one and hands back a subscription
 * whose destruction removes it. setClosed() stores the state, then calls a copy of the watchers
 * without holding mutex_, so they may call lidClosed() or watch(). Where both locks are held,
 * notifying_ is taken before mutex_.
 */
#include "Platform/Testing/FakeLidState.h"

#include <vector>

namespace platform {

class FakeLidState::Subscription final : public DeviceSubscription {
public:
    Subscription(std::shared_ptr<FakeLidState> lid, std::uint64_t id) : lid_(std::move(lid)), id_(id) {}
    ~Subscription() override {
        {
            std::lock_guard lock(lid_->mutex_);
            lid_->watchers_.erase(id_);
        }
        // Waits for a round running on another thread, so the listener is no longer being called
        // once the subscription is gone. mutex_ is released first, since setClosed() takes it
        // while holding notifying_. The recursive mutex lets a listener drop its own subscription.
        std::lock_guard notifying(lid_->notifying_);
    }

private:
    std::shared_ptr<FakeLidState> lid_;
    std::uint64_t id_;
};

std::shared_ptr<FakeLidState> FakeLidState::make() {
    return std::shared_ptr<FakeLidState>(new FakeLidState());
}

bool FakeLidState::lidClosed() {
    std::lock_guard lock(mutex_);
    return closed_;
}

std::unique_ptr<DeviceSubscription> FakeLidState::watch(Listener listener) {
    std::lock_guard lock(mutex_);
    if (!watchable_) {
        return nullptr;
    }
    const std::uint64_t id = nextWatcher_++;
    watchers_.emplace(id, std::move(listener));
    return std::make_unique<Subscription>(shared_from_this(), id);
}

void FakeLidState::setClosed(bool closed) {
    std::lock_guard notifying(notifying_);
    std::vector<std::pair<std::uint64_t, Listener>> watchers;
    {
        std::lock_guard lock(mutex_);
        closed_ = closed;
        watchers.assign(watchers_.begin(), watchers_.end());
    }
    for (const auto& [id, watcher] : watchers) {
        {
            std::lock_guard lock(mutex_);
            // A watcher dropped earlier in this round is still in the copy and must be skipped.
            if (!watchers_.contains(id)) {
                continue;
            }
        }
        watcher();
    }
}

void FakeLidState::setWatchable(bool watchable) {
    std::lock_guard lock(mutex_);
    watchable_ = watchable;
}

std::size_t FakeLidState::watcherCount() const {
    std::lock_guard lock(mutex_);
    return watchers_.size();
}

} // namespace platform
