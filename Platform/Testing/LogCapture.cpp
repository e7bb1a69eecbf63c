/*
 * Registers a recorder with the shared log store on construction and takes it out on destruction,
 * so what it collects is bounded by this object's lifetime. The recorder locks its own mutex,
 * since entries may be written on one thread while a test reads on another.
 */
#include "Platform/Testing/LogCapture.h"

#include <mutex>

#include "Platform/Log/LogSink.h"
#include "Platform/Log/LogStore.h"

namespace platform {

class LogCapture::Recorder : public LogSink {
public:
    void write(const LogEntry& entry) noexcept override {
        std::lock_guard lock(mutex_);
        entries_.push_back(entry);
    }
    std::vector<LogEntry> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
};

LogCapture::LogCapture() : recorder_(std::make_shared<Recorder>()) {
    LogStore::shared().addSink(recorder_);
}

LogCapture::~LogCapture() {
    LogStore::shared().removeSink(recorder_);
}

std::vector<LogEntry> LogCapture::entries() const {
    return recorder_->entries();
}

std::vector<std::string> LogCapture::messages() const {
    std::vector<std::string> messages;
    // entries() returns a copy, so the loop walks a fixed snapshot without holding the lock.
    for (const LogEntry& entry : entries()) {
        messages.push_back(entry.message);
    }
    return messages;
}

} // namespace platform
