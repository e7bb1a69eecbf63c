#pragma once

#include <functional>
#include <memory>

#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UserDefaults.h"

namespace tamsel::app {

// What the main window works with besides the state: the main queue for deferred work, the clock its
// timed loops sleep on, the time of day, and the defaults its frame is saved in. The app's own by default.
struct MainWindowServices {
    platform::MainQueue* queue = &platform::MainQueue::shared();
    std::shared_ptr<platform::Clock> clock = platform::SystemClock::shared();
    std::function<platform::Date()> now = platform::Date::now;
    platform::UserDefaults* defaults = &platform::UserDefaults::standard();
};

} // namespace tamsel::app
