#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/Log/LogEntry.h"

namespace platform {

// Records every entry the process log receives while it exists, so a test can assert
// exact texts. The entries are as the log keeps them: private arguments already redacted.
// Entries below the log's minimum type are never made; set LogStore's configuration to see them.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> entries() const;
    std::vector<std::string> messages() const;

private:
    class Recorder;
    std::shared_ptr<Recorder> recorder_;
};

} // namespace platform
