#pragma once

#include <memory>

#include "Core/Meetings/Calendar/CalendarFeed.h"
#include "TamselVoice/App/AppDelegate.h"
#include "TamselVoice/State/Awaiting.h"

namespace tamsel::app {

// The app's launch: it opens the store, makes the services and windows into the delegate, and starts
// the tasks that wire them to the UI state, in the order the first window needs (its lists first, then
// the store's watchers, the services, the speech warm-up and the calendar). Held by the delegate for its
// whole life, since the windows' callbacks reach back through it. Main thread only.
class LaunchSequence {
public:
    explicit LaunchSequence(AppDelegate& app);
    LaunchSequence(const LaunchSequence&) = delete;
    LaunchSequence& operator=(const LaunchSequence&) = delete;

    // False when the store cannot be opened (logged, and kept in the delegate's storeFailure); nothing
    // else has been made then.
    bool run(AppDelegate::Launch launch);

private:
    void buildWindows(const std::shared_ptr<CalendarFeed>& calendar);
    void startTasks();
    void firstWindowTask(bool loginItem, std::shared_ptr<FirstLists> firstLists, Completion done);
    void servicesTask();
    void makeServices();
    void warmUpTask();
    void startFeeds();
    void startStoreFeeds();
    // The calendar feed's first read, which publishes its first snapshot.
    void startCalendar();
    void installIndicatorHook();

    AppDelegate& app_;
    // The first lists' reader, from the launch until it has handed them over.
    std::shared_ptr<FirstLists> firstLists_;
};

} // namespace tamsel::app
