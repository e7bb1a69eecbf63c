#include "Platform/Foundation/SleepInhibitor.h"

#include <mutex>

namespace platform {
namespace {

// What a process without a desktop session has: no way to hold sleep off, and no one to tell.
class NoSleepInhibitor final : public SleepInhibitor {
public:
    std::unique_ptr<Inhibition> preventIdleSleep(const std::string&) override { return nullptr; }
};

std::mutex sleepProviderMutex;

std::shared_ptr<SleepInhibitor>& currentSleepProvider() {
    static std::shared_ptr<SleepInhibitor> provider = std::make_shared<NoSleepInhibitor>();
    return provider;
}

// Asks whichever provider is installed at the time of each call, so that a service made before the
// app installs its provider still uses it.
class InstalledSleepInhibitor final : public SleepInhibitor {
public:
    std::unique_ptr<Inhibition> preventIdleSleep(const std::string& reason) override {
        std::shared_ptr<SleepInhibitor> provider;
        {
            std::lock_guard lock(sleepProviderMutex);
            provider = currentSleepProvider();
        }
        return provider->preventIdleSleep(reason);
    }
};

} // namespace

std::shared_ptr<SleepInhibitor> SleepInhibitor::installed() {
    static const std::shared_ptr<SleepInhibitor> forwarder = std::make_shared<InstalledSleepInhibitor>();
    return forwarder;
}

void SleepInhibitor::install(std::shared_ptr<SleepInhibitor> provider) {
    std::lock_guard lock(sleepProviderMutex);
    currentSleepProvider() = provider ? std::move(provider) : std::make_shared<NoSleepInhibitor>();
}

} // namespace platform
