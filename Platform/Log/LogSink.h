#pragma once

#include "Platform/Log/LogEntry.h"

namespace platform {

// Somewhere entries go besides the built-in ring and file, such as a test's capture.
// Called from any thread, possibly from several at once; must not log itself.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogEntry& entry) noexcept = 0;
};

} // namespace platform
