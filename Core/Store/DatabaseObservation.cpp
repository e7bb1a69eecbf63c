#include "Core/Store/DatabaseObservation.h"

#include <algorithm>

namespace tamsel {

namespace {

bool touches(const std::set<std::string>& changedTables, const std::set<std::string>& watchedTables) {
    return std::ranges::any_of(changedTables,
                               [&](const std::string& table) { return watchedTables.contains(table); });
}

} // namespace

std::shared_ptr<DatabaseObservation> DatabaseObservation::make(std::shared_ptr<DatabaseQueue> queue,
                                                               std::set<std::string> tables, Run run,
                                                               Failure failure) {
    return std::shared_ptr<DatabaseObservation>(
        new DatabaseObservation(std::move(queue), std::move(tables), std::move(run), std::move(failure)));
}

DatabaseObservation::DatabaseObservation(std::shared_ptr<DatabaseQueue> queue, std::set<std::string> tables,
                                         Run run, Failure failure)
    : queue_(std::move(queue)), tables_(std::move(tables)), run_(std::move(run)),
      failure_(std::move(failure)) {}

DatabaseObservation::~DatabaseObservation() {
    if (observerID_) {
        queue_->removeChangeObserver(*observerID_);
    }
    // The thread holds the last reference only as it ends; it cannot wait for itself.
    if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();
    }
}

void DatabaseObservation::start() {
    // Registered before the first run, so a commit racing with it is not missed.
    std::weak_ptr<DatabaseObservation> weakSelf = weak_from_this();
    observerID_ = queue_->addChangeObserver([weakSelf](const std::set<std::string>& changedTables) {
        auto self = weakSelf.lock();
        if (self && touches(changedTables, self->tables_)) {
            self->markChanged();
        }
    });
    // The first run happens here, on the caller's thread, so the first result is the
    // state at the moment of observing; later runs happen on the observation's thread.
    {
        std::lock_guard lock(mutex_);
        dirty_ = false;
    }
    try {
        queue_->read(run_);
    } catch (...) {
        failure_(std::current_exception());
        return;
    }
    // Held while the thread is stored, so that a cancel racing with the start cannot
    // touch `thread_` before it is set.
    std::lock_guard lock(mutex_);
    thread_ =
        std::jthread([self = shared_from_this()](std::stop_token stop) { self->loop(std::move(stop)); });
}

void DatabaseObservation::cancel() {
    thread_.request_stop();
    if (observerID_) {
        queue_->removeChangeObserver(*observerID_);
        observerID_.reset();
    }
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
        thread_.join();
    }
}

void DatabaseObservation::markChanged() {
    {
        std::lock_guard lock(mutex_);
        dirty_ = true;
    }
    changed_.notify_one();
}

void DatabaseObservation::loop(std::stop_token stop) {
    try {
        while (true) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, stop, [this] { return dirty_; });
                if (stop.stop_requested()) {
                    return;
                }
                // Cleared before the run, so a commit during it asks for one more.
                dirty_ = false;
            }
            queue_->read(run_);
        }
    } catch (...) {
        if (!stop.stop_requested()) {
            failure_(std::current_exception());
        }
    }
}

} // namespace tamsel
