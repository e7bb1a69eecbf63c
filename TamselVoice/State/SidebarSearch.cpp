#include "TamselVoice/State/SidebarSearch.h"

#include <unordered_set>
#include <utility>

#include "Core/Store/Store.h"
#include "Platform/Text/Trimming.h"

namespace tamsel::app {

namespace {

// Of several hits of one item only the first, the best ranked, stays.
std::vector<SearchHit> firstHitPerItem(std::vector<SearchHit> hits) {
    std::unordered_set<platform::UUID> seen;
    std::erase_if(hits, [&seen](const SearchHit& hit) { return !seen.insert(hit.id).second; });
    return hits;
}

} // namespace

SidebarSearch::SidebarSearch(Fields fields, platform::MainQueue& queue, platform::Executor& executor)
    : fields_(fields), queue_(queue), executor_(executor) {}

void SidebarSearch::start(const std::string& query, std::shared_ptr<Store> store) {
    if (const auto& running = fields_.searchTask.get()) {
        running->request_stop();
    }
    // Line breaks count as typed text; only spaces and tabs at the ends are not searched for.
    const std::string trimmed(platform::trimmingSpacesAndTabs(query));
    if (trimmed.empty() || !store) {
        if (!fields_.searchHits.get().empty()) {
            fields_.searchHits.set({});
        }
        return;
    }
    TaskHandle task;
    fields_.searchTask.set(task);
    awaitStep(
        executor_, queue_, lifetime_, [store = std::move(store), trimmed] { return store->search(trimmed); },
        [this, stop = task.get_token()](Awaited<std::vector<SearchHit>>& result) {
            // A newer query has taken over; its own search stores the hits.
            if (stop.stop_requested()) {
                return;
            }
            std::vector<SearchHit> hits;
            try {
                hits = firstHitPerItem(std::move(result.get()));
            } catch (...) {
                // A search the store cannot run finds nothing.
            }
            fields_.searchHits.set(std::move(hits));
        });
}

} // namespace tamsel::app
