/*
 * Hands out inhibition objects whose lifetime is what gets counted: granting one raises a tally
 * and destroying it lowers the tally again. The tally, the granted reasons and the refusal sit in
 * one block that the handle and each inhibition own together. An inhibition destroyed after the
 * handle therefore still finds a mutex to lock and a count to lower.
 */
#include "Platform/Testing/FakeSleepInhibitor.h"

namespace platform {

class FakeSleepInhibitor::Held final : public Inhibition {
public:
    explicit Held(std::shared_ptr<Counts> counts) : counts_(std::move(counts)) {}
    ~Held() override {
        std::lock_guard lock(counts_->mutex);
        --counts_->held;
    }

private:
    std::shared_ptr<Counts> counts_;
};

std::shared_ptr<FakeSleepInhibitor> FakeSleepInhibitor::make() {
    return std::shared_ptr<FakeSleepInhibitor>(new FakeSleepInhibitor());
}

std::unique_ptr<SleepInhibitor::Inhibition> FakeSleepInhibitor::preventIdleSleep(const std::string& reason) {
    std::lock_guard lock(counts_->mutex);
    // Checked before anything changes, so a refused request leaves neither a reason nor a held
    // count.
    if (counts_->refusal) {
        throw SleepInhibitorError(*counts_->refusal);
    }
    counts_->reasons.push_back(reason);
    ++counts_->held;
    return std::make_unique<Held>(counts_);
}

void FakeSleepInhibitor::refuse(std::optional<std::string> reason) {
    std::lock_guard lock(counts_->mutex);
    counts_->refusal = std::move(reason);
}

std::vector<std::string> FakeSleepInhibitor::reasons() const {
    std::lock_guard lock(counts_->mutex);
    return counts_->reasons;
}

std::size_t FakeSleepInhibitor::heldCount() const {
    std::lock_guard lock(counts_->mutex);
    return counts_->held;
}

} // namespace platform
