#include "TamselVoice/State/AppState.h"

#include <algorithm>
#include <utility>

#include "Core/Dictation/Shortcuts/Shortcuts.h"
#include "Platform/Concurrency/WorkerPool.h"
#include "TamselVoice/State/Home/RecentCapture.h"
#include "TamselVoice/State/Meetings/MeetingLifecycle.h"
#include "TamselVoice/State/ShortcutTeaching.h"

namespace tamsel::app {

namespace {

constexpr std::size_t recentCaptureLimit = 6;

} // namespace

AppState::AppState()
    : AppState(platform::MainQueue::shared(), platform::WorkerPool::shared(),
               platform::ContinuousClock::shared(), platform::UserDefaults::standard()) {}

AppState::AppState(platform::MainQueue& queue, platform::Executor& executor,
                   std::shared_ptr<platform::Clock> clock, platform::UserDefaults& defaults)
    : holdShortcut(registrar, Shortcuts::shortcut(Shortcuts::Slot::hold, defaults)),
      toggleShortcut(registrar, Shortcuts::shortcut(Shortcuts::Slot::toggle, defaults)),
      minute(registrar, platform::Date::now()), queue_(queue), executor_(executor), clock_(std::move(clock)),
      shortcutSettings_({holdShortcut, toggleShortcut, recordingSlot, shortcutRefusal}, defaults, queue) {}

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

void AppState::showNotice(const std::string& text, platform::Clock::Duration duration,
                          std::stop_token timer) {
    notice.set(text);
    const platform::Clock::TimePoint deadline = clock_->now() + duration;
    runOffMain(timer, [this, alive = std::weak_ptr<int>(lifetime_), clock = clock_, deadline, text,
                       timer](std::stop_token sleeping) {
        // A cut-short sleep is no reason to keep the notice: only a stopped timer is.
        clock->sleepUntil(deadline, sleeping);
        queue_.async([this, alive, text, timer] {
            if (alive.expired() || timer.stop_requested()) {
                return;
            }
            if (notice.get() == text) {
                notice.set(std::nullopt);
            }
        });
    });
}

MeetingLifecycle AppState::lifecycle(const MeetingRow& row) const {
    const auto& operations = enhancementOperations.get();
    const auto operation = operations.find(row.id);
    return MeetingLifecycle::derive(row.id, row.lifecycle,
                                    operation == operations.end() ? std::nullopt
                                                                  : std::optional(operation->second),
                                    activeMeeting.get(), false);
}

std::vector<RecentCapture> AppState::recentCaptures() const {
    std::vector<RecentCapture> captures;
    for (const MeetingRow& row : meetingRows.get()) {
        captures.push_back({row.startedAt, WindowSelection::meeting(row.id)});
    }
    for (const Dictation& item : dictations.get()) {
        captures.push_back({item.createdAt, WindowSelection::dictation(item.id)});
    }
    std::stable_sort(
        captures.begin(), captures.end(),
        [](const RecentCapture& first, const RecentCapture& second) { return first.date > second.date; });
    if (captures.size() > recentCaptureLimit) {
        captures.erase(captures.begin() + recentCaptureLimit, captures.end());
    }
    return captures;
}

void AppState::openCalendarMeeting(const CalendarMeeting& meeting) {
    const std::optional<ActiveMeeting>& active = activeMeeting.get();
    const MeetingRow* chosen = nullptr;
    for (const MeetingRow& row : meetingRows.get()) {
        if (row.calendarEventID != meeting.id) {
            continue;
        }
        // The recording under way wins; else the latest start, the first of equal ones.
        if (active && row.id == active->id) {
            chosen = &row;
            break;
        }
        if (!chosen || row.startedAt > chosen->startedAt) {
            chosen = &row;
        }
    }
    applySelection(chosen ? WindowSelection::meeting(chosen->id) : WindowSelection::event(meeting.id));
}

std::optional<Shortcut> AppState::shortcut(Shortcuts::Slot slot) const {
    return shortcutSettings_.shortcut(slot);
}

std::optional<std::string> AppState::setShortcut(const std::optional<Shortcut>& newShortcut,
                                                 Shortcuts::Slot slot) {
    return shortcutSettings_.set(newShortcut, slot);
}

void AppState::beginRecording(Shortcuts::Slot slot) {
    shortcutSettings_.beginRecording(slot);
}

void AppState::endRecording() {
    shortcutSettings_.endRecording();
}

std::string AppState::talkHeadline() const {
    return ShortcutTeaching::headline(holdShortcut.get(), toggleShortcut.get());
}

std::string AppState::dictationTeaching() const {
    return ShortcutTeaching::dictation(holdShortcut.get(), toggleShortcut.get());
}

} // namespace tamsel::app
