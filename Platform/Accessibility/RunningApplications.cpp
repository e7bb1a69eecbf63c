/*
 * Holds the process-wide provider in one slot that starts out with an empty desktop, so callers
 * get an object to ask even before install() has run.
 */
#include "Platform/Accessibility/RunningApplications.h"

#include "Platform/Foundation/ProviderSlot.h"

namespace platform {
namespace {

class NoRunningApplications final : public RunningApplications {
public:
    std::optional<RunningApplication> frontmost() override { return std::nullopt; }
    std::optional<RunningApplication> application(std::int64_t) override { return std::nullopt; }
    // Matches the empty desktop: an application that cannot be looked up counts as gone.
    bool isTerminated(const RunningApplication&) override { return true; }
    void activate(const RunningApplication&) override {}
};

// The local static is built on first use, so the order of static initialization does not matter.
ProviderSlot<RunningApplications>& runningApplicationsSlot() {
    static ProviderSlot<RunningApplications> slot(std::make_shared<NoRunningApplications>());
    return slot;
}

} // namespace

std::shared_ptr<RunningApplications> RunningApplications::installed() {
    return runningApplicationsSlot().current();
}

void RunningApplications::install(std::shared_ptr<RunningApplications> applications) {
    runningApplicationsSlot().install(std::move(applications));
}

} // namespace platform
