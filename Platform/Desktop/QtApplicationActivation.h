#pragma once

#include "Platform/Foundation/ApplicationActivation.h"

namespace platform {

// The Qt application's state turning active (a window of ours took the focus). Make it on the
// application's thread once the application object exists.
class QtApplicationActivation final : public ApplicationActivation {
public:
    std::unique_ptr<Observation> observe(std::function<void()> activated) override;
};

} // namespace platform
