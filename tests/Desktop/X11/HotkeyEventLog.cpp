/*
 * A reader thread takes the hotkey's events and stores their descriptions under the mutex, waking
 * whoever waits in first(). The thread keeps a reference to the hotkey, which must therefore
 * outlive the log.
 */
#include "tests/Desktop/X11/HotkeyEventLog.h"

#include <gtest/gtest.h>

namespace tamsel::testing {

HotkeyEventLog::HotkeyEventLog(Hotkey& hotkey)
    : reader_([this, &hotkey](std::stop_token stop) {
          while (auto event = hotkey.events().next(stop)) {
              std::lock_guard lock(mutex_);
              events_.push_back(event->description());
              arrived_.notify_all();
          }
      }) {}

HotkeyEventLog::~HotkeyEventLog() {
    // The join follows when reader_ is destroyed. It is declared last and so goes first, while the
    // mutex and the list it uses still exist.
    reader_.request_stop();
}

std::vector<std::string> HotkeyEventLog::first(std::size_t count) {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, std::chrono::seconds(5), [&] { return events_.size() >= count; })) {
        ADD_FAILURE() << "only " << events_.size() << " of " << count << " events came";
        // On a timeout the caller gets fewer than `count` lines, so it must not index them
        // unchecked.
        return events_;
    }
    return {events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(count)};
}

std::vector<std::string> HotkeyEventLog::all() const {
    std::lock_guard lock(mutex_);
    return events_;
}

} // namespace tamsel::testing
