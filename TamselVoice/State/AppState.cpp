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
      minute(registrar, platform::Date::now()), queue_(queue), executor_(executor), clock_(std::move(clock)),
      defaults_(defaults) {}

AppState::~AppState() {
    lifetimeStop_.request_stop();
    offMainThreads_.waitForAll();
}

void AppState::runOffMain(std::stop_token stop, std::function<void(std::stop_token)> job) {
    offMainThreads_.run([stop = std::move(stop), owner = lifetimeStop_.get_token(), job = std::move(job)] {
        std::stop_source either;
        const std::stop_callback byCaller(stop, [&either] { either.request_stop(); });
        const std::stop_callback byOwner(owner, [&either] { either.request_stop(); });
        job(either.get_token());
    });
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
