#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/SleepInhibitor.h"

namespace platform {

// Counts the inhibitions it gives and those still held, and refuses with a given reason when told to.
// Make it with make(); its inhibitions may outlive the handle.
class FakeSleepInhibitor final : public SleepInhibitor {
public:
    static std::shared_ptr<FakeSleepInhibitor> make();

    std::unique_ptr<Inhibition> preventIdleSleep(const std::string& reason) override;

    // Later requests throw SleepInhibitorError with this reason; nullopt gives inhibitions again.
    void refuse(std::optional<std::string> reason);
    // The reasons of every request that was granted, in order.
    std::vector<std::string> reasons() const;
    std::size_t heldCount() const;

private:
    struct Counts {
        std::mutex mutex;
        std::vector<std::string> reasons;
        std::size_t held = 0;
        std::optional<std::string> refusal;
    };
    class Held;

    FakeSleepInhibitor() = default;

    std::shared_ptr<Counts> counts_ = std::make_shared<Counts>();
};

} // namespace platform
