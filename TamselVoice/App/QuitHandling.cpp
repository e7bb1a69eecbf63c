/*
 * Chains asynchronous steps into one answer: the notes are flushed, then the meeting is stopped,
 * then the waiting replies are called. Requests share a single task while it exists, and the
 * refusal flag outlives it, which lets a later request through. Both step callbacks check a weak
 * token before they touch the object.
 */
#include "TamselVoice/App/QuitHandling.h"

#include <utility>
#include <vector>

namespace tamsel::app {

struct QuitHandling::QuitTask {
    std::vector<std::function<void(bool)>> replies;
};

QuitHandling::QuitHandling(std::function<Steps()> steps) : steps_(std::move(steps)) {}

void QuitHandling::requestTermination(std::function<void(bool terminate)> reply) {
    if (quitTask_) {
        quitTask_->replies.push_back(std::move(reply));
        return;
    }
    // Read before the steps run and carried through both callbacks. After one refusal this is
    // true: a failed flush then still goes on to the meeting, and a failed stop answers true.
    const bool wasCancelled = quitCancelledForUnsavedWork_;
    // Must exist before the first step starts, since a step may complete at once and answer()
    // dereferences the task.
    quitTask_ = std::make_shared<QuitTask>();
    quitTask_->replies.push_back(std::move(reply));
    const Steps steps = steps_();
    std::weak_ptr<int> alive = lifetime_;
    steps.flushNotes([this, alive, wasCancelled](bool saved) {
        if (alive.expired()) {
            return;
        }
        if (!saved && !wasCancelled) {
            quitCancelledForUnsavedWork_ = true;
            if (const Steps current = steps_(); current.showMainWindow) {
                current.showMainWindow();
            }
            answer(false);
            return;
        }
        stopThenAnswer(wasCancelled);
    });
}

void QuitHandling::stopThenAnswer(bool wasCancelled) {
    const Steps steps = steps_();
    if (!steps.stopMeeting) {
        quitCancelledForUnsavedWork_ = false;
        answer(true);
        return;
    }
    std::weak_ptr<int> alive = lifetime_;
    steps.stopMeeting([this, alive, wasCancelled](std::exception_ptr error) {
        if (alive.expired()) {
            return;
        }
        if (!error) {
            quitCancelledForUnsavedWork_ = false;
            answer(true);
            return;
        }
        // The coordinator shows why the meeting did not stop.
        quitCancelledForUnsavedWork_ = true;
        if (const Steps current = steps_(); current.showMainWindow) {
            current.showMainWindow();
        }
        answer(wasCancelled);
    });
}

void QuitHandling::answer(bool terminate) {
    // Emptied before the replies run, so a reply that requests termination again starts a new
    // decision instead of growing the list being walked.
    const std::shared_ptr<QuitTask> task = std::exchange(quitTask_, nullptr);
    for (const std::function<void(bool)>& reply : task->replies) {
        if (reply) {
            reply(terminate);
        }
    }
}

} // namespace tamsel::app
