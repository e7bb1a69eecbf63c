#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Core/Dictation/Shortcuts/Hotkey.h"

namespace tamsel::testing {

// Reads a Hotkey's events as they come, on a thread of its own, as the lines the probe prints.
class HotkeyEventLog {
public:
    explicit HotkeyEventLog(Hotkey& hotkey);
    ~HotkeyEventLog();

    // The first `count` events; fails the test when they do not all come within a few seconds.
    std::vector<std::string> first(std::size_t count);
    std::vector<std::string> all() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable_any arrived_;
    std::vector<std::string> events_;
    std::jthread reader_;
};

} // namespace tamsel::testing
