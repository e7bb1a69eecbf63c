#pragma once

#include <exception>
#include <functional>
#include <memory>

namespace tamsel::app {

// Deciding whether the app may end: every pending note is written first, then a running meeting is
// stopped. Notes that cannot be written, or a meeting that cannot be stopped, refuse the first request
// (the main window comes forward); once refused, the next request ends the app whatever happens. Requests
// that come while a decision is being made join it. Main thread only.
class QuitHandling {
public:
    struct Steps {
        // Writes every pending note; completes with whether all were stored.
        std::function<void(std::function<void(bool saved)>)> flushNotes;
        // Stops the running meeting, completing with the error or null; empty while there is no coordinator.
        std::function<void(std::function<void(std::exception_ptr)>)> stopMeeting;
        std::function<void()> showMainWindow;
    };

    explicit QuitHandling(std::function<Steps()> steps);
    QuitHandling(const QuitHandling&) = delete;
    QuitHandling& operator=(const QuitHandling&) = delete;

    // A termination request; `reply` gets the answer once (true: end the app). A request while a
    // decision runs is answered by that decision.
    void requestTermination(std::function<void(bool terminate)> reply);

    bool quitCancelledForUnsavedWork() const { return quitCancelledForUnsavedWork_; }
    bool quitting() const { return quitTask_ != nullptr; }

private:
    struct QuitTask;

    void answer(bool terminate);
    void stopThenAnswer(bool wasCancelled);

    std::function<Steps()> steps_;
    bool quitCancelledForUnsavedWork_ = false;
    std::shared_ptr<QuitTask> quitTask_;
    // Expires with this object, so a late step finds it gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
