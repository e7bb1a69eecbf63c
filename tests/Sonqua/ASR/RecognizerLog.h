/*
 * Switches the shared log store to debug level and turns file writing off for its own lifetime,
 * and hands back the captured messages of one category in the order of capture. The store is
 * global, so the former configuration is kept and restored on destruction.
 */
#pragma once

#include <string>
#include <vector>

#include "Platform/Log/LogStore.h"
#include "Platform/Testing/LogCapture.h"

namespace tamsel::testing {

// The recognizer's log lines of one category while it exists, debug ones included.
class RecognizerLog {
public:
    explicit RecognizerLog(std::string category) : category_(std::move(category)) {
        auto configuration = saved_;
        configuration.minimumType = platform::LogType::debug;
        configuration.writesFile = false;
        platform::LogStore::shared().setConfiguration(configuration);
    }
    ~RecognizerLog() { platform::LogStore::shared().setConfiguration(saved_); }
    RecognizerLog(const RecognizerLog&) = delete;
    RecognizerLog& operator=(const RecognizerLog&) = delete;

    std::vector<std::string> messages() const {
        std::vector<std::string> result;
        for (const auto& entry : capture_.entries()) {
            if (entry.category == category_)
                result.push_back(entry.message);
        }
        return result;
    }

private:
    std::string category_;
    // Read before the constructor body changes the store, so it holds the configuration to put
    // back.
    const platform::LogStore::Configuration saved_ = platform::LogStore::shared().configuration();
    platform::LogCapture capture_;
};

} // namespace tamsel::testing
