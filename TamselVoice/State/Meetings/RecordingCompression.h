#pragma once

#include <functional>
#include <memory>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/Task.h"

namespace tamsel {
class Store;
} // namespace tamsel

namespace tamsel::app {

class AppState;

// Compression passes over the finished recordings, on threads of their own and strictly one after
// another, in the order asked for. After each pass the selected meeting and the notepad reload, since
// their audio files changed form. Dropping it waits for a pass under way.
class RecordingCompression {
public:
    // One pass over the store's finished recordings; the default compresses in the support folder.
    using Pass = std::function<void(const Store&)>;

    RecordingCompression(AppState& state, std::shared_ptr<Store> store, platform::MainQueue& queue,
                         Pass pass);
    RecordingCompression(const RecordingCompression&) = delete;
    RecordingCompression& operator=(const RecordingCompression&) = delete;

    // Queues one more pass after the ones queued before; returns at once. On the main queue.
    void compress();

private:
    AppState& state_;
    std::shared_ptr<Store> store_;
    platform::MainQueue& queue_;
    Pass pass_;
    std::shared_ptr<platform::Task> last_;
    // Expires with the compression, so a pass that ends later finds it gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
