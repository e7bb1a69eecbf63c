// Where the main window is and what it shows: sections, the open item and its loading.
#include <algorithm>
#include <utility>

#include "TamselVoice/State/AppState.h"

namespace tamsel::app {

// Choosing the section already shown still closes the open item and clears the search, because
// just the field's own update depends on the section having changed.
void AppState::applySection(SidebarSection newSection) {
    if (section.get() != newSection) {
        section.set(newSection);
    }
    applySelection(std::nullopt);
    applySearchQuery("");
    // Repeated here because applySearchQuery returns at once when the query is already empty, and
    // then neither clears the list selection nor refreshes the home speech.
    listSelection.set(std::nullopt);
    refreshHomeSpeech();
}

// Selecting the open item again changes nothing, so its chat panel and loaded data stay. A real
// change first settles what depends on the old selection, then stores the new one, empties the
// page and posts a load for a meeting or an event.
void AppState::applySelection(const std::optional<WindowSelection>& newSelection) {
    if (newSelection == selection.get()) {
        return;
    }
    if (!pendingNotes.get().empty()) {
        startTask([this] { flushNotes(std::nullopt); });
    }
    // Has to run before the selection is replaced and before a dictation clears the query, since
    // it reads both. A dictation opened with "budget" in the search field therefore gets the
    // search as its origin, although the query is empty a moment later.
    if (!selection.get() && newSelection) {
        // Moving from one item to another keeps where the first was opened from.
        detailOrigin.set(searchQuery.get().empty() ? WindowOrigin::section(section.get())
                                                   : WindowOrigin::search());
    }
    selection.set(newSelection);
    if (newSelection && newSelection->dictationCase()) {
        if (section.get() != SidebarSection::dictations) {
            section.set(SidebarSection::dictations);
        }
        applySearchQuery("");
        // Comes after the query is cleared: applySearchQuery empties the list selection when the
        // query changes, which would undo this line.
        listSelection.set(newSelection);
    }
    if (pageChatOpen.get()) {
        pageChatOpen.set(false);
    }
    if (!pageChat.get().empty()) {
        pageChat.set({});
    }
    // Empties the page at once, so the former meeting is not shown under the new selection while
    // the store is read.
    applySelectedMeeting(std::nullopt);
    if (selectedEventNotes.get()) {
        selectedEventNotes.set(std::nullopt);
    }
    if (!newSelection) {
        return;
    }
    // The load is posted and its result arrives later still. The loaders compare the selection
    // again on arrival, so a quick move to another item drops the late result.
    if (const auto* meeting = newSelection->meetingCase()) {
        startTask([this, id = meeting->id] { loadSelectedMeeting(id); });
    } else if (const auto* event = newSelection->eventCase()) {
        startTask([this, id = event->id] { loadEventNotes(id); });
    }
}

void AppState::applyPageTab(PageTab tab) {
    if (pageTab.get() != tab) {
        pageTab.set(tab);
    }
}

void AppState::applyTranscriptFocusMs(std::optional<std::int64_t> milliseconds) {
    if (transcriptFocusMs.get() != milliseconds) {
        transcriptFocusMs.set(milliseconds);
    }
}

// A copy read from the store can be behind what the user has typed. Pending text replaces the
// stored text and raises the revision by one if it differs: stored "Plan" at revision 4 with "Plan
// B" pending becomes "Plan B" at revision 5. With equal texts the revision stays 4.
void AppState::layPendingNotes(const platform::UUID& meetingID, MeetingNotes& notes) const {
    const auto& pending = pendingNotes.get();
    const auto found = pending.find(NotesTarget::meeting(meetingID));
    if (found == pending.end()) {
        return;
    }
    if (found->second != notes.userNotes) {
        ++notes.revision;
    }
    notes.userNotes = found->second;
}

void AppState::loadSelectedMeeting(const platform::UUID& meetingID, Completion completion) {
    std::shared_ptr<Store> opened = store.get();
    if (!opened) {
        complete(std::move(completion));
        return;
    }
    // The count of finished notes writes is captured before the read starts, so that the callback
    // can tell whether a write finished in between.
    await([opened, meetingID] { return opened->meeting(meetingID); },
          [this, meetingID, writes = notesWritesDone(meetingID),
           completion = std::move(completion)](Awaited<std::optional<Store::WholeMeeting>>& result) mutable {
              std::optional<Store::WholeMeeting> loaded;
              try {
                  loaded = std::move(result.get());
              } catch (...) {
                  // An unreadable meeting stays loading; the user selects again.
              }
              // A changed count, say 3 before and 4 now, means the copy read may hold the notes
              // from before that write. It is dropped and the meeting read again; the completion
              // moves along and so waits for the later read.
              if (notesWritesDone(meetingID) != writes) {
                  loadSelectedMeeting(meetingID, std::move(completion));
                  return;
              }
              const auto& current = selection.get();
              // The user may have moved on during the read. The result is then dropped, but the
              // completion still runs, so a caller waiting for it is not left hanging.
              if (loaded && current && current->isMeeting(meetingID)) {
                  layPendingNotes(meetingID, loaded->notes);
                  applySelectedMeeting(std::move(loaded));
              }
              complete(std::move(completion));
          });
}

void AppState::loadEventNotes(const std::string& eventID, Completion completion) {
    std::shared_ptr<Store> opened = store.get();
    if (!opened) {
        complete(std::move(completion));
        return;
    }
    await([opened, eventID] { return opened->eventNotes(eventID); },
          [this, eventID, completion = std::move(completion)](Awaited<std::string>& result) mutable {
              std::string loaded;
              try {
                  loaded = std::move(result.get());
              } catch (...) {
                  // Unreadable notes show as none typed, not as a page that never finishes loading.
              }
              const auto& current = selection.get();
              if (current && current->eventCase() && current->eventCase()->id == eventID) {
                  const auto& pending = pendingNotes.get();
                  const auto found = pending.find(NotesTarget::event(eventID));
                  // Text still waiting to be saved wins over the stored text, also when the read
                  // failed.
                  selectedEventNotes.set(found != pending.end() ? found->second : loaded);
              }
              complete(std::move(completion));
          });
}

// An equal value returns early, which spares rebuilding the turns. Otherwise the field is set
// first, because recomputeSelectedTurns reads the meeting from it.
void AppState::applySelectedMeeting(std::optional<Store::WholeMeeting> value) {
    if (value == selectedMeeting.get()) {
        return;
    }
    selectedMeeting.set(std::move(value));
    recomputeSelectedTurns();
}

void AppState::recomputeSelectedTurns() {
    selectedTurns_.update(selectedMeeting.get(), vocabulary.get());
}

std::uint64_t AppState::selectedTurnsVersion() const {
    return selectedTurns_.version();
}

std::size_t AppState::selectedTurnsUnchangedSince(std::uint64_t version) const {
    return selectedTurns_.unchangedSince(version);
}

// The loaded copy stays on the page until the new one replaces it. With nothing loaded there is
// nothing to read again, and the completion runs without a read.
void AppState::reloadSelectedMeeting(Completion completion) {
    const auto& loaded = selectedMeeting.get();
    if (!loaded) {
        complete(std::move(completion));
        return;
    }
    loadSelectedMeeting(loaded->meeting.id, std::move(completion));
}

void AppState::didDelete(const WindowSelection& item) {
    const auto* meeting = item.meetingCase();
    if (meeting && notepadTargetID.get() == meeting->id) {
        closeNotepad();
    }
    if (selection.get() == item) {
        applySelection(std::nullopt);
    }
    // Cleared separately, since closing the selection leaves the list selection alone.
    if (listSelection.get() == item) {
        listSelection.set(std::nullopt);
    }
    const auto* dictationItem = item.dictationCase();
    searchHits.modify([&](std::vector<SearchHit>& hits) {
        std::erase_if(hits, [&](const SearchHit& hit) {
            // The kind is compared along with the id, so deleting a meeting leaves dictation hits
            // in place. For a deleted event both pointers are null and no hit is removed.
            return hit.kind == SearchHit::Kind::meeting ? meeting && hit.id == meeting->id
                                                        : dictationItem && hit.id == dictationItem->id;
        });
    });
}

MeetingTimeline AppState::meetingTimeline() const {
    // The minute is read so that views of the timeline refresh each minute; the time used is the clock's.
    minute.get();
    return Timeline::meetings(meetingRows.get(), upcoming.get(), activeMeeting.get(), platform::Date::now(),
                              platform::Calendar::current());
}

// Steps through the timeline by start time, whatever order the timeline lists its items in. With
// meetings at 9:00, 10:00 and 11:00 and the 10:00 one open, offset 1 gives 11:00, -1 gives 9:00
// and 2 gives nothing.
std::optional<WindowSelection> AppState::adjacentMeeting(int offset) const {
    struct Placed {
        platform::Date start;
        std::string id;
        WindowSelection selection;
    };
    std::vector<Placed> placed;
    for (const TimelineItem& item : meetingTimeline().items()) {
        placed.push_back({item.start(), item.id(), item.selection()});
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& first, const Placed& second) {
        // Equal starts are ordered by id, so that stepping forward and back passes through the
        // same neighbours.
        return first.start != second.start ? first.start < second.start : first.id < second.id;
    });
    const auto& current = selection.get();
    if (!current) {
        return std::nullopt;
    }
    const auto found = std::find_if(placed.begin(), placed.end(),
                                    [&](const Placed& entry) { return entry.selection == *current; });
    // A selected item that is not on the timeline, such as a dictation, has no neighbours.
    if (found == placed.end()) {
        return std::nullopt;
    }
    // Computed as a signed number, so that a step before the first item becomes negative and fails
    // the range check instead of wrapping to a huge index.
    const auto position = static_cast<long long>(found - placed.begin()) + offset;
    if (position < 0 || position >= static_cast<long long>(placed.size())) {
        return std::nullopt;
    }
    return placed[static_cast<std::size_t>(position)].selection;
}

} // namespace tamsel::app
