/*
 * Keeps the current path status and weak references to the entries of started watches. The watch
 * holds the lasting strong reference to its entry, so dropping the watch ends its updates.
 * Handlers run without mutex_, so they may call back into the monitor.
 */
#include "Platform/Testing/FakePathMonitor.h"

#include <utility>

namespace platform {

struct FakePathMonitor::Entry {
    UpdateHandler update;
};

class FakePathMonitor::FakeWatch final : public Watch {
public:
    explicit FakeWatch(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}

private:
    std::shared_ptr<Entry> entry_;
};

std::unique_ptr<PathMonitor::Watch> FakePathMonitor::start(UpdateHandler update) {
    auto entry = std::make_shared<Entry>(Entry{std::move(update)});
    PathStatus status;
    {
        std::lock_guard lock(mutex_);
        ++starts_;
        // Entries of dropped watches are cleared out only here; send() and liveCount() just pass
        // over them.
        std::erase_if(entries_, [](const std::weak_ptr<Entry>& weak) { return weak.expired(); });
        entries_.push_back(entry);
        status = status_;
    }
    // The first update arrives before start() returns, so the caller does not hold the watch yet.
    entry->update(status);
    return std::make_unique<FakeWatch>(std::move(entry));
}

void FakePathMonitor::send(PathStatus status) {
    std::vector<std::shared_ptr<Entry>> live;
    {
        std::lock_guard lock(mutex_);
        status_ = status;
        for (const std::weak_ptr<Entry>& weak : entries_) {
            // The strong reference keeps the handler alive for the whole round, so a watch dropped
            // by an earlier handler still hears this update.
            if (auto entry = weak.lock()) {
                live.push_back(std::move(entry));
            }
        }
    }
    for (const std::shared_ptr<Entry>& entry : live) {
        entry->update(status);
    }
}

int FakePathMonitor::startCount() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

int FakePathMonitor::liveCount() const {
    std::lock_guard lock(mutex_);
    int count = 0;
    for (const std::weak_ptr<Entry>& weak : entries_) {
        count += weak.expired() ? 0 : 1;
    }
    return count;
}

} // namespace platform
