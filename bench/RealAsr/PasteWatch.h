#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "tests/Core/Dictation/Controller/ControllerTestSupport.h"

namespace tamsel::bench {

// When the paste chord reached the focused application.
class PasteWatch {
public:
    using Clock = std::chrono::steady_clock;

    void pasted() {
        {
            std::lock_guard lock(mutex_);
            at_ = Clock::now();
        }
        changed_.notify_all();
    }
    void reset() {
        std::lock_guard lock(mutex_);
        at_.reset();
    }
    std::optional<Clock::time_point> wait(std::chrono::seconds patience) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, patience, [&] { return at_.has_value(); });
        return at_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Clock::time_point> at_;
};

// Has the rig's keyboard tell `watch` of each paste chord and take the paste as an application does,
// keeping what the clipboard held at that moment in `pasted` where one is given.
inline void watchPastes(testing::ControllerRig& rig, PasteWatch& watch, std::string* pasted = nullptr) {
    rig.keyboard->setReceiver([&rig, &watch, pasted](const platform::KeysymChord&) {
        if (pasted) {
            *pasted = testing::clipboardText(*rig.pasteboard).value_or("");
        }
        watch.pasted();
        rig.takePaste();
    });
}

} // namespace tamsel::bench
