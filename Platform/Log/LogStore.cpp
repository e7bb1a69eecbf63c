#include "Platform/Log/LogStore.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/StandardDirectories.h"

namespace platform {

LogStore::LogStore() : minimumType_(static_cast<int>(configuration_.minimumType)) {}

LogStore& LogStore::shared() {
    // Never destroyed: a thread that logs while the process ends (one still waiting on a desktop service
    // when main returns) finds it there, whatever order the statics go in.
    static LogStore* const store = new LogStore();
    return *store;
}

LogStore::Configuration LogStore::configuration() const {
    std::lock_guard lock(mutex_);
    return configuration_;
}

void LogStore::setConfiguration(Configuration configuration) {
    std::lock_guard lock(mutex_);
    configuration_ = std::move(configuration);
    minimumType_.store(static_cast<int>(configuration_.minimumType), std::memory_order_relaxed);
}

void LogStore::record(const LogEntry& entry) noexcept {
    try {
        Configuration configuration;
        std::vector<std::shared_ptr<LogSink>> sinks;
        {
            std::lock_guard lock(mutex_);
            configuration = configuration_;
            sinks = sinks_;
        }
        // Ring, disk and sinks lock for themselves, so a slow disk holds up no other thread's
        // configuration reads, and a sink's work never runs under the store's lock.
        if (configuration.writesRing) {
            ring_.append(entry);
        }
        if (configuration.writesFile) {
            fileFor(configuration).append(entry);
        }
        for (const auto& sink : sinks) {
            sink->write(entry);
        }
    } catch (...) {
        // Out of memory: the entry is lost, the caller carries on.
    }
}

std::vector<LogEntry> LogStore::recentEntries() const {
    return ring_.entries();
}

std::vector<LogEntry> LogStore::entries(Date since, const std::optional<std::string>& subsystem) const {
    return file().entries(since, subsystem);
}

LogFile LogStore::file() const {
    return fileFor(configuration());
}

LogFile LogStore::fileFor(const Configuration& configuration) {
    return LogFile(configuration.fileDirectory ? *configuration.fileDirectory : defaultFileDirectory(),
                   configuration.fileSizeLimit);
}

void LogStore::addSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(mutex_);
    sinks_.push_back(std::move(sink));
}

void LogStore::removeSink(const std::shared_ptr<LogSink>& sink) {
    std::lock_guard lock(mutex_);
    std::erase(sinks_, sink);
}

std::filesystem::path LogStore::defaultFileDirectory() {
    return StandardDirectories::state() / mainBundleIdentifier();
}

} // namespace platform
