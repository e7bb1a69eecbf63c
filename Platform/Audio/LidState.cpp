#include "Platform/Audio/LidState.h"

#include <mutex>

namespace platform {
namespace {

// A computer without a lid, or one whose lid nobody can read: always open, never changes.
class NoLid final : public LidState {
public:
    bool lidClosed() override { return false; }
    std::unique_ptr<DeviceSubscription> watch(Listener) override { return nullptr; }
};

std::mutex providerMutex;

std::shared_ptr<LidState>& current() {
    static std::shared_ptr<LidState> provider = std::make_shared<NoLid>();
    return provider;
}

std::shared_ptr<LidState> currentProvider() {
    std::lock_guard lock(providerMutex);
    return current();
}

// Asks whichever provider is installed at the time of each call, so that a service made before the
// app installs its provider still uses it.
class InstalledLid final : public LidState {
public:
    bool lidClosed() override { return currentProvider()->lidClosed(); }
    std::unique_ptr<DeviceSubscription> watch(Listener listener) override {
        return currentProvider()->watch(std::move(listener));
    }
};

} // namespace

std::shared_ptr<LidState> LidState::installed() {
    static const std::shared_ptr<LidState> forwarder = std::make_shared<InstalledLid>();
    return forwarder;
}

void LidState::install(std::shared_ptr<LidState> provider) {
    std::lock_guard lock(providerMutex);
    current() = provider ? std::move(provider) : std::make_shared<NoLid>();
}

} // namespace platform
