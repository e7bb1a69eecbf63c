// The sidebar search, the raw-text switch of dictations, and the two chat panels with their citations.
#include <memory>
#include <unordered_set>
#include <utility>

#include "Platform/Text/Trimming.h"
#include "TamselVoice/State/AppState.h"

namespace tamsel::app {

namespace {

// Of several hits of one item only the first, the best ranked, stays.
std::vector<SearchHit> firstHitPerItem(std::vector<SearchHit> hits) {
    std::unordered_set<platform::UUID> seen;
    std::erase_if(hits, [&seen](const SearchHit& hit) { return !seen.insert(hit.id).second; });
    return hits;
}

} // namespace

void AppState::applySearchQuery(const std::string& query) {
    if (query == searchQuery.get()) {
        return;
    }
    searchQuery.set(query);
    listSelection.set(std::nullopt);
    refreshHomeSpeech();
    if (!askState.get().isIdle()) {
        askState.set(AskState::idle());
    }
    if (const auto& running = searchTask.get()) {
        running->request_stop();
    }
    // Line breaks count as typed text; only spaces and tabs at the ends are not searched for.
    const std::string trimmed(platform::trimmingSpacesAndTabs(query));
    std::shared_ptr<Store> opened = store.get();
    if (trimmed.empty() || !opened) {
        if (!searchHits.get().empty()) {
            searchHits.set({});
        }
        return;
    }
    TaskHandle task;
    searchTask.set(task);
    await([opened, trimmed] { return opened->search(trimmed); },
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
              searchHits.set(std::move(hits));
          });
}

void AppState::showOriginal(bool show, const platform::UUID& dictationID) {
    originalDictations.modify([&](std::unordered_set<platform::UUID>& shown) {
        if (show) {
            shown.insert(dictationID);
        } else {
            shown.erase(dictationID);
        }
    });
}

void AppState::setChatOpen(bool open, bool compact) {
    Tracked<bool>& field = compact ? notepadChatOpen : pageChatOpen;
    if (field.get() != open) {
        field.set(open);
    }
}

void AppState::observeChat(const platform::UUID& meetingID, bool compact, std::stop_token stop,
                           Completion completion) {
    std::shared_ptr<Store> opened = store.get();
    if (!opened) {
        complete(std::move(completion));
        return;
    }
    runOffMain(stop, [this, alive = std::weak_ptr<int>(lifetime_), opened, meetingID, compact, stop,
                      completion = std::move(completion)](std::stop_token reading) mutable {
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
            auto stream = opened->observeChat(meetingID);
            while (auto rows = stream.next(reading)) {
                onMain([this, compact, rows = std::move(*rows)]() mutable {
                    (compact ? notepadChat : pageChat).set(std::move(rows));
                });
            }
        } catch (...) {
            onMain([this, meetingID] {
                chatSaveError.modify(
                    [&](auto& errors) { errors[meetingID] = "Couldn't load answers. Try again."; });
            });
        }
        if (completion) {
            queue_.async([alive, completion = std::move(completion)] {
                if (!alive.expired()) {
                    completion();
                }
            });
        }
    });
}

void AppState::openChatCitation(const ChatCitation& citation, bool compact) {
    const ChatCitation::Source::Case source = citation.source.value();
    if (compact && source != ChatCitation::Source::passage) {
        switch (source) {
        case ChatCitation::Source::notes:
            applyNotepadTab(PageTab::notes);
            break;
        case ChatCitation::Source::enhanced:
            applyNotepadTab(PageTab::enhanced);
            break;
        default:
            applyNotepadTab(PageTab::transcript);
            break;
        }
        notepadChatFocusMs.set(citation.startMs);
        return;
    }
    applySelection(WindowSelection::meeting(citation.meetingID));
    applyTranscriptFocusMs(citation.startMs);
    applyPageTab(citation.startMs ? PageTab::transcript : PageTab::enhanced);
    if (source == ChatCitation::Source::notes) {
        applyPageTab(PageTab::notes);
    } else if (source == ChatCitation::Source::enhanced) {
        applyPageTab(PageTab::enhanced);
    }
}

} // namespace tamsel::app
