#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "Platform/Audio/LidState.h"

namespace platform {

// A lid a test opens and closes. Watchers are called on the thread that moves the lid, after the move;
// a provider that cannot watch returns no subscription. Make it with make().
class FakeLidState final : public LidState, public std::enable_shared_from_this<FakeLidState> {
public:
    static std::shared_ptr<FakeLidState> make();

    bool lidClosed() override;
    std::unique_ptr<DeviceSubscription> watch(Listener listener) override;

    // Notifies the watchers whether or not the state changed, as a lid event does.
    void setClosed(bool closed);
    void setWatchable(bool watchable);
    std::size_t watcherCount() const;

private:
    class Subscription;

    FakeLidState() = default;

    mutable std::mutex mutex_;
    // Held while watchers are called; a subscription that ends waits for it.
    std::recursive_mutex notifying_;
    bool closed_ = false;
    bool watchable_ = true;
    std::map<std::uint64_t, Listener> watchers_;
    std::uint64_t nextWatcher_ = 0;
};

} // namespace platform
