#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Platform/Foundation/ApplicationActivation.h"

namespace platform {

// Becomes active when the test says so; counts who observes it. For one thread.
class FakeApplicationActivation final : public ApplicationActivation {
public:
    std::unique_ptr<Observation> observe(std::function<void()> activated) override;

    // Calls every current observer, as the application becoming active would.
    void activate();
    std::size_t observerCount() const { return observers_->size(); }

private:
    using Observers = std::vector<std::shared_ptr<std::function<void()>>>;
    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
};

} // namespace platform
