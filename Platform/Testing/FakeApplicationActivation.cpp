#include "Platform/Testing/FakeApplicationActivation.h"

#include <algorithm>
#include <utility>

namespace platform {
namespace {

class FakeActivationObservation final : public ApplicationActivation::Observation {
public:
    FakeActivationObservation(std::shared_ptr<std::vector<std::shared_ptr<std::function<void()>>>> observers,
                              std::shared_ptr<std::function<void()>> callback)
        : observers_(std::move(observers)), callback_(std::move(callback)) {}
    ~FakeActivationObservation() override { std::erase(*observers_, callback_); }

private:
    std::shared_ptr<std::vector<std::shared_ptr<std::function<void()>>>> observers_;
    std::shared_ptr<std::function<void()>> callback_;
};

} // namespace

std::unique_ptr<ApplicationActivation::Observation>
FakeApplicationActivation::observe(std::function<void()> activated) {
    auto callback = std::make_shared<std::function<void()>>(std::move(activated));
    observers_->push_back(callback);
    return std::make_unique<FakeActivationObservation>(observers_, callback);
}

void FakeApplicationActivation::activate() {
    const Observers current = *observers_;
    for (const auto& callback : current) {
        (*callback)();
    }
}

} // namespace platform
