// Compressing finished recordings, one pass after another.
#include "TamselVoice/State/Meetings/RecordingCompression.h"

#include <utility>

#include "Core/Meetings/Compression/Compression.h"
#include "Core/Store/ControlSocket.h"
#include "Core/Store/Store.h"
#include "TamselVoice/State/AppState.h"

namespace tamsel::app {

// An empty pass selects the default one.
RecordingCompression::RecordingCompression(AppState& state, std::shared_ptr<Store> store,
                                           platform::MainQueue& queue, Pass pass)
    : state_(state), store_(std::move(store)), queue_(queue),
      pass_(pass ? std::move(pass) : Pass([](const Store& recordings) {
          Compression::run(recordings, ControlSocket::supportDirectoryPath());
      })) {}

// Each task takes over the handle of the one before, forming a chain in which last_ holds just the
// newest.
void RecordingCompression::compress() {
    std::shared_ptr<platform::Task> previous = last_;
    last_ =
        platform::Task::start([previous = std::move(previous), store = store_, pass = pass_, &queue = queue_,
                               alive = std::weak_ptr<int>(lifetime_), this](std::stop_token) mutable {
            // Passes run strictly one after another, in the order asked for.
            if (previous) {
                // Without this wait two passes could work on the same recordings at once. The
                // handle is let go before the pass, so ended tasks do not pile up behind a long
                // chain.
                previous->wait();
                previous.reset();
            }
            // Uses the task's own copies of the pass and the store, not the members.
            pass(*store);
            queue.async([alive, this] {
                if (alive.expired()) {
                    return;
                }
                // The notepad's reload is handed over as the follow-up to the selected meeting's
                // reload.
                state_.reloadSelectedMeeting([&state = state_] { state.reloadNotepadMeeting(std::nullopt); });
            });
        });
}

} // namespace tamsel::app
