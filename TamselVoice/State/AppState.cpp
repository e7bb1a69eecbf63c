#include "TamselVoice/State/AppState.h"

#include <utility>

#include "Core/Dictation/Shortcuts/Shortcuts.h"
#include "Platform/Concurrency/WorkerPool.h"

namespace tamsel::app {

AppState::AppState()
    : AppState(platform::MainQueue::shared(), platform::WorkerPool::shared(),
               platform::ContinuousClock::shared(), platform::UserDefaults::standard()) {}

AppState::AppState(platform::MainQueue& queue, platform::Executor& executor,
                   std::shared_ptr<platform::Clock> clock, platform::UserDefaults& defaults)
    : holdShortcut(registrar, Shortcuts::shortcut(Shortcuts::Slot::hold, defaults)),
      toggleShortcut(registrar, Shortcuts::shortcut(Shortcuts::Slot::toggle, defaults)),
      minute(registrar, platform::Date::now()), queue_(queue), executor_(executor), clock_(std::move(clock)) {
}

void AppState::complete(Completion completion) const {
    if (completion) {
        queue_.async(std::move(completion));
    }
}

void AppState::startTask(std::function<void()> body) {
    queue_.async([alive = std::weak_ptr<int>(lifetime_), body = std::move(body)] {
        if (!alive.expired()) {
            body();
        }
    });
}

} // namespace tamsel::app
