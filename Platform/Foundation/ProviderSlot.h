#pragma once

#include <memory>
#include <mutex>

namespace platform {

// The provider of one platform service that the process installs once it can (the app, with its
// desktop back ends); until then, and after installing none, the fallback answers.
template <class Service> class ProviderSlot {
public:
    explicit ProviderSlot(std::shared_ptr<Service> fallback)
        : fallback_(std::move(fallback)), current_(fallback_) {}

    std::shared_ptr<Service> current() const {
        std::lock_guard lock(mutex_);
        return current_;
    }

    void install(std::shared_ptr<Service> provider) {
        std::lock_guard lock(mutex_);
        current_ = provider ? std::move(provider) : fallback_;
    }

private:
    mutable std::mutex mutex_;
    const std::shared_ptr<Service> fallback_;
    std::shared_ptr<Service> current_;
};

} // namespace platform
