/*
 * Reads the store's chat stream on a reader thread and carries each set of rows to the main queue,
 * where the tracked fields are written. A failure puts a message under the meeting's id in the
 * save errors. The completion is queued after the reading, whether the stream ended, was stopped
 * or threw.
 */
#include "TamselVoice/State/ChatPanelObserver.h"

#include <functional>
#include <utility>

#include "Core/Store/Store.h"

namespace tamsel::app {

ChatPanelObserver::ChatPanelObserver(Fields fields, platform::MainQueue& queue)
    : fields_(fields), queue_(queue) {}

void ChatPanelObserver::observe(std::shared_ptr<Store> store, const platform::UUID& meetingID, bool compact,
                                std::stop_token stop, Completion completion) {
    if (!store) {
        postCompletion(queue_, std::move(completion));
        return;
    }
    readers_.run(stop, [this, alive = std::weak_ptr<int>(lifetime_), store = std::move(store), meetingID,
                        compact, stop, completion = std::move(completion)](std::stop_token reading) mutable {
        // Each step checks again on the main queue: the caller may have stopped after the post.
        const auto onMain = [this, alive, stop](std::function<void()> step) {
            queue_.async([alive, stop, step = std::move(step)] {
                if (!alive.expired() && !stop.stop_requested()) {
                    step();
                }
            });
        };
        try {
            // Opening the stream runs its first query, so it is opened here too, off the main queue.
            auto stream = store->observeChat(meetingID);
            while (auto rows = stream.next(reading)) {
                onMain([this, compact, rows = std::move(*rows)]() mutable {
                    (compact ? fields_.notepadChat : fields_.pageChat).set(std::move(rows));
                });
            }
        } catch (...) {
            // Catching here keeps the failure inside the job, so the code below still queues the
            // completion.
            onMain([this, meetingID] {
                fields_.chatSaveError.modify(
                    [&](auto& errors) { errors[meetingID] = "Couldn't load answers. Try again."; });
            });
        }
        // Unlike the steps above, the completion does not check stop: a caller that stopped the
        // reading is still told that it ended. Only the end of the observer drops it.
        if (completion) {
            queue_.async([alive, completion = std::move(completion)] {
                if (!alive.expired()) {
                    completion();
                }
            });
        }
    });
}

} // namespace tamsel::app
