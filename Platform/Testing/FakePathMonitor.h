#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Net/PathMonitor.h"

namespace platform {

// A network path the test sets: every watch hears `status` as its first update when it starts, then
// whatever the test sends, on the test's thread.
class FakePathMonitor final : public PathMonitor {
public:
    explicit FakePathMonitor(PathStatus status = PathStatus::satisfied) : status_(status) {}

    std::unique_ptr<Watch> start(UpdateHandler update) override;

    // Sets the path and tells every live watch.
    void send(PathStatus status);
    // Watches started so far, and those not dropped yet.
    int startCount() const;
    int liveCount() const;

private:
    struct Entry;
    class FakeWatch;

    mutable std::mutex mutex_;
    PathStatus status_;
    int starts_ = 0;
    std::vector<std::weak_ptr<Entry>> entries_;
};

} // namespace platform
