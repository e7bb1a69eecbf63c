#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Model/SearchHit.h"
#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/MainQueue.h"
#include "TamselVoice/State/Awaiting.h"
#include "TamselVoice/State/Tracked.h"

namespace tamsel {
class Store;
}

namespace tamsel::app {

// The sidebar's search of the store: run off the main queue, one at a time (a newer query stops the
// older), and shown with only the best ranked hit of each item. It writes the fields it is given, which
// its owner keeps for the views; it belongs to the main queue, as they do.
class SidebarSearch {
public:
    // The fields it keeps up to date, all owned by the caller and outliving it.
    struct Fields {
        Tracked<std::vector<SearchHit>>& searchHits;
        Tracked<std::optional<TaskHandle>>& searchTask;
    };

    SidebarSearch(Fields fields, platform::MainQueue& queue, platform::Executor& executor);
    SidebarSearch(const SidebarSearch&) = delete;
    SidebarSearch& operator=(const SidebarSearch&) = delete;

    // Stops the running search and searches `store` for `query`. The hits of the last query stay until
    // this search has finished; a query of only spaces and tabs, or no store, clears them at once.
    void start(const std::string& query, std::shared_ptr<Store> store);

private:
    Fields fields_;
    platform::MainQueue& queue_;
    platform::Executor& executor_;
    // Expires with this search, so awaits that come back later find it gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
