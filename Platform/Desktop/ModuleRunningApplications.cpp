#include "Platform/Desktop/ModuleRunningApplications.h"

namespace platform {

ModuleRunningApplications::ModuleRunningApplications(AtSpiModule& module) : module_(module) {}

std::optional<RunningApplication> ModuleRunningApplications::frontmost() {
    const std::shared_ptr<RunningApplications> opened = module_.runningApplications();
    return opened ? opened->frontmost() : std::nullopt;
}

std::optional<RunningApplication> ModuleRunningApplications::application(std::int64_t processIdentifier) {
    const std::shared_ptr<RunningApplications> opened = module_.runningApplications();
    return opened ? opened->application(processIdentifier) : std::nullopt;
}

bool ModuleRunningApplications::isTerminated(const RunningApplication& application) {
    const std::shared_ptr<RunningApplications> opened = module_.runningApplications();
    return !opened || opened->isTerminated(application);
}

void ModuleRunningApplications::activate(const RunningApplication& application) {
    if (const std::shared_ptr<RunningApplications> opened = module_.runningApplications()) {
        opened->activate(application);
    }
}

} // namespace platform
