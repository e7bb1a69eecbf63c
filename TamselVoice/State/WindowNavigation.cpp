/*
 * Moves the main window between sections and items and brings in what the open item shows. A
 * change of selection empties the loaded fields at once and posts a task that reads the new item;
 * when the read comes back, its continuation checks that the item is still selected before it
 * writes. A first load reads the whole meeting, and reloads ask for the changes since mark_. The
 * meeting held, its mark, the recorded count of kept segments and the turns belong together and
 * are updated together.
 */
#include "TamselVoice/State/WindowNavigation.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "Core/Store/MeetingChangesMerge.h"
#include "TamselVoice/State/UnchangedSegments.h"

namespace tamsel::app {

WindowNavigation::WindowNavigation(Fields fields, Calls calls, platform::MainQueue& queue,
                                   platform::Executor& executor)
    : fields_(fields), calls_(std::move(calls)), queue_(queue), executor_(executor),
      turns_(fields.selectedTurns) {}

// The task holds a weak pointer to lifetime_, so a body still waiting when this object goes is
// dropped. That lets callers capture a bare this.
void WindowNavigation::startTask(std::function<void()> body) {
    queue_.async([alive = std::weak_ptr<int>(lifetime_), body = std::move(body)] {
        if (!alive.expired()) {
            body();
        }
    });
}

// Choosing the section already shown still closes the open item, ends the search and clears the
// list's choice.
void WindowNavigation::applySection(SidebarSection newSection) {
    if (fields_.section.get() != newSection) {
        fields_.section.set(newSection);
    }
    applySelection(std::nullopt);
    calls_.applySearchQuery("");
    fields_.listSelection.set(std::nullopt);
    calls_.refreshHomeSpeech();
}

void WindowNavigation::applySelection(const std::optional<WindowSelection>& newSelection) {
    if (newSelection == fields_.selection.get()) {
        return;
    }
    // Posted, so the notes are written after this move is complete; flushing doesn't depend on
    // what is selected by then.
    if (!fields_.pendingNotes.get().empty()) {
        startTask([this] { calls_.flushNotes(); });
    }
    // This has to come before the selection is replaced and before a dictation changes the section
    // and clears the query below. A dictation opened from a search thus records the search as its
    // origin.
    if (!fields_.selection.get() && newSelection) {
        // Moving from one item to another keeps where the first was opened from.
        fields_.detailOrigin.set(fields_.searchQuery.get().empty()
                                     ? WindowOrigin::section(fields_.section.get())
                                     : WindowOrigin::search());
    }
    fields_.selection.set(newSelection);
    if (newSelection && newSelection->dictationCase()) {
        if (fields_.section.get() != SidebarSection::dictations) {
            fields_.section.set(SidebarSection::dictations);
        }
        calls_.applySearchQuery("");
        fields_.listSelection.set(newSelection);
    }
    if (fields_.pageChatOpen.get()) {
        fields_.pageChatOpen.set(false);
    }
    if (!fields_.pageChat.get().empty()) {
        fields_.pageChat.set({});
    }
    // The old item's content goes now, so the new page shows as loading until its task has read
    // it, not with the old text.
    applySelectedMeeting(std::nullopt);
    if (fields_.selectedEventNotes.get()) {
        fields_.selectedEventNotes.set(std::nullopt);
    }
    if (!newSelection) {
        return;
    }
    // The ids are copied into the tasks because newSelection is a reference that may not outlive
    // this call.
    if (const auto* meeting = newSelection->meetingCase()) {
        startTask([this, id = meeting->id] { loadSelectedMeeting(id); });
    } else if (const auto* event = newSelection->eventCase()) {
        startTask([this, id = event->id] { loadEventNotes(id); });
    }
}

void WindowNavigation::applyPageTab(PageTab tab) {
    if (fields_.pageTab.get() != tab) {
        fields_.pageTab.set(tab);
    }
}

void WindowNavigation::applyTranscriptFocusMs(std::optional<std::int64_t> milliseconds) {
    if (fields_.transcriptFocusMs.get() != milliseconds) {
        fields_.transcriptFocusMs.set(milliseconds);
    }
}

// The completion is posted whether the load ends without a store, with a failed read or with
// another item selected; a repeated read takes it along.
void WindowNavigation::loadSelectedMeeting(const platform::UUID& meetingID, Completion completion) {
    std::shared_ptr<Store> opened = fields_.store.get();
    if (!opened) {
        postCompletion(queue_, std::move(completion));
        return;
    }
    // The step holds its own share of the store, so the store outlives the read even if the field
    // is given another.
    await([opened, meetingID] { return opened->markedMeeting(meetingID); },
          [this, meetingID, writes = calls_.notesWritesDone(meetingID),
           completion = std::move(completion)](Awaited<std::optional<Store::MarkedMeeting>>& result) mutable {
              std::optional<Store::MarkedMeeting> loaded;
              try {
                  loaded = std::move(result.get());
              } catch (...) {
                  // An unreadable meeting stays loading; the user selects again.
              }
              // A notes write that finished during the read may be missing from the result, so the
              // meeting is read again. A count of 3 at the start and 4 now repeats the read; 4 and
              // 4 goes on.
              if (calls_.notesWritesDone(meetingID) != writes) {
                  loadSelectedMeeting(meetingID, std::move(completion));
                  return;
              }
              const auto& current = fields_.selection.get();
              if (loaded && current && current->isMeeting(meetingID)) {
                  // Pending notes are laid in before the meeting is stored, or unsaved typing
                  // would give way to the stored text.
                  calls_.layPendingNotes(meetingID, loaded->whole.notes);
                  applyLoadedMeeting(std::move(loaded->whole), loaded->mark);
              }
              postCompletion(queue_, std::move(completion));
          });
}

void WindowNavigation::loadSelectedChanges(const platform::UUID& meetingID, Completion completion) {
    std::shared_ptr<Store> opened = fields_.store.get();
    if (!opened) {
        postCompletion(queue_, std::move(completion));
        return;
    }
    // A mark held for another meeting says nothing about this one, so a default mark goes out
    // instead.
    const Store::MeetingMark since =
        mark_ && mark_->meetingID == meetingID ? mark_->mark : Store::MeetingMark{};
    await([opened, meetingID, since] { return opened->meetingChanges(meetingID, since); },
          [this, meetingID, writes = calls_.notesWritesDone(meetingID), completion = std::move(completion)](
              Awaited<std::optional<Store::MeetingChanges>>& result) mutable {
              std::optional<Store::MeetingChanges> changes;
              try {
                  changes = std::move(result.get());
              } catch (...) {
                  // The meeting stays as it was shown; the next reload tries again.
              }
              if (calls_.notesWritesDone(meetingID) != writes) {
                  loadSelectedChanges(meetingID, std::move(completion));
                  return;
              }
              const auto& current = fields_.selection.get();
              const auto& held = fields_.selectedMeeting.get();
              // applyMeetingChanges dereferences the meeting held, so this check has to come
              // first. It also ends the load when the read failed or gave nothing.
              if (!changes || !current || !current->isMeeting(meetingID) || !held ||
                  held->meeting.id != meetingID) {
                  postCompletion(queue_, std::move(completion));
                  return;
              }
              // The mark is looked up again because an overlapping load may have moved it since
              // this read was sent. Stale changes are dropped and read anew from the current mark.
              const Store::MeetingMark heldMark =
                  mark_ && mark_->meetingID == meetingID ? mark_->mark : Store::MeetingMark{};
              if (MeetingChangesMerge::fit(heldMark, *changes) == MeetingChangesMerge::Fit::stale) {
                  loadSelectedChanges(meetingID, std::move(completion));
                  return;
              }
              applyMeetingChanges(meetingID, std::move(*changes));
              postCompletion(queue_, std::move(completion));
          });
}

// Expects the meeting held to be meetingID. The mark's id needs no check here:
// applySelectedMeeting clears mark_ with each value, so a mark still present is of the meeting
// held.
void WindowNavigation::applyMeetingChanges(const platform::UUID& meetingID, Store::MeetingChanges changes) {
    calls_.layPendingNotes(meetingID, changes.notes);
    const Store::MeetingMark mark = changes.mark;
    const Store::MeetingMark heldMark = mark_ ? mark_->mark : Store::MeetingMark{};
    if (MeetingChangesMerge::fit(heldMark, changes) == MeetingChangesMerge::Fit::whole) {
        applyLoadedMeeting(MeetingChangesMerge::whole(std::move(changes)), mark);
        return;
    }
    mark_ = HeldMark{meetingID, mark};
    // The mark has already moved on, so the next read starts from it. Returning before modify
    // keeps the views quiet, since selectedMeeting notifies on every modify.
    if (MeetingChangesMerge::leavesAsIs(*fields_.selectedMeeting.get(), changes)) {
        return;
    }
    // Only what changed is taken into the meeting held: a long meeting's segments are neither read,
    // handed over nor compared again for each new one.
    std::size_t kept = 0;
    fields_.selectedMeeting.modify([&](std::optional<Store::WholeMeeting>& meeting) {
        kept = MeetingChangesMerge::apply(*meeting, std::move(changes));
    });
    meetingChanges_.record(kept);
    recomputeSelectedTurns();
}

void WindowNavigation::applyLoadedMeeting(Store::WholeMeeting whole, const Store::MeetingMark& mark) {
    const platform::UUID meetingID = whole.meeting.id;
    applySelectedMeeting(std::move(whole));
    // Set last, because applySelectedMeeting clears mark_; the id was copied before whole was
    // moved away.
    mark_ = HeldMark{meetingID, mark};
}

void WindowNavigation::loadEventNotes(const std::string& eventID, Completion completion) {
    std::shared_ptr<Store> opened = fields_.store.get();
    if (!opened) {
        postCompletion(queue_, std::move(completion));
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
              const auto& current = fields_.selection.get();
              if (current && current->eventCase() && current->eventCase()->id == eventID) {
                  // Unsaved typing wins over the store: with "ab" pending and "a" stored, the page
                  // shows "ab". A failed read with nothing pending gives an empty string, not an
                  // empty optional.
                  const auto& pending = fields_.pendingNotes.get();
                  const auto found = pending.find(NotesTarget::event(eventID));
                  fields_.selectedEventNotes.set(found != pending.end() ? found->second : loaded);
              }
              postCompletion(queue_, std::move(completion));
          });
}

void WindowNavigation::applySelectedMeeting(std::optional<Store::WholeMeeting> value) {
    // What comes from elsewhere than a marked read is brought up to date by a whole read.
    mark_.reset();
    const std::optional<Store::WholeMeeting>& held = fields_.selectedMeeting.get();
    const bool sameMeeting = value && held && value->meeting.id == held->meeting.id;
    // A reload of a long meeting mostly brings its segments back with a few more: they are compared by id
    // only, and the views are told how many stayed, so none compares or copies them all again.
    const std::size_t kept = sameMeeting ? unchangedSegments(held->segments, value->segments) : 0;
    // Both sizes are needed. If 500 segments are held and 503 come with the same first 500, kept
    // equals the held size but not the new one, so the value is stored. Two empty optionals count
    // as unchanged.
    const bool unchanged = sameMeeting ? kept == held->segments.size() && kept == value->segments.size() &&
                                             value->meeting == held->meeting && value->notes == held->notes &&
                                             value->speakerTurns == held->speakerTurns
                                       : !value && !held;
    if (unchanged) {
        release(std::move(value));
        return;
    }
    // The old meeting is moved out and let go at the end, so its segments are not freed during the
    // update.
    std::optional<Store::WholeMeeting> replaced;
    fields_.selectedMeeting.modify([&](std::optional<Store::WholeMeeting>& meeting) {
        replaced = std::move(meeting);
        meeting = std::move(value);
    });
    meetingChanges_.record(kept);
    recomputeSelectedTurns();
    release(std::move(replaced));
}

// Needs a meeting to be held, as the optional is dereferenced. Every segment is recorded as kept:
// 40 segments give 40.
void WindowNavigation::applySelectedNotes(MeetingNotes notes) {
    std::size_t segments = 0;
    fields_.selectedMeeting.modify([&](std::optional<Store::WholeMeeting>& meeting) {
        meeting->notes = std::move(notes);
        segments = meeting->segments.size();
    });
    meetingChanges_.record(segments);
}

void WindowNavigation::release(std::optional<Store::WholeMeeting> meeting) {
    // Freeing a long meeting's segments, each with its text and words, costs the main thread more than
    // the rest of a reload; a short one is freed here, where handing it over would cost more.
    constexpr std::size_t segmentsFreedOffMain = 512;
    // A meeting of 511 segments is destroyed with the parameter; 512 is the first size handed
    // over.
    if (!meeting || meeting->segments.size() < segmentsFreedOffMain) {
        return;
    }
    // The shared pointer can be copied without copying the meeting, and it is moved into the task
    // so that no share stays here.
    auto held = std::make_shared<Store::WholeMeeting>(std::move(*meeting));
    executor_.execute([held = std::move(held)]() mutable { held.reset(); });
}

void WindowNavigation::recomputeSelectedTurns() {
    turns_.update(fields_.selectedMeeting.get(), fields_.vocabulary.get());
}

// While no meeting is loaded this just posts the completion, so a first load under way is not
// doubled.
void WindowNavigation::reloadSelectedMeeting(Completion completion) {
    const auto& loaded = fields_.selectedMeeting.get();
    if (!loaded) {
        postCompletion(queue_, std::move(completion));
        return;
    }
    loadSelectedChanges(loaded->meeting.id, std::move(completion));
}

void WindowNavigation::didDelete(const WindowSelection& item) {
    const auto* meeting = item.meetingCase();
    if (meeting && fields_.notepadTargetID.get() == meeting->id) {
        calls_.closeNotepad();
    }
    if (fields_.selection.get() == item) {
        applySelection(std::nullopt);
    }
    if (fields_.listSelection.get() == item) {
        fields_.listSelection.set(std::nullopt);
    }
    const auto* dictationItem = item.dictationCase();
    // Hits match by kind as well as id. For a calendar event both pointers are null and no hit is
    // removed, though modify still notifies.
    fields_.searchHits.modify([&](std::vector<SearchHit>& hits) {
        std::erase_if(hits, [&](const SearchHit& hit) {
            return hit.kind == SearchHit::Kind::meeting ? meeting && hit.id == meeting->id
                                                        : dictationItem && hit.id == dictationItem->id;
        });
    });
}

MeetingTimeline WindowNavigation::meetingTimeline() const {
    // The minute is read so that views of the timeline refresh each minute; the time used is the clock's.
    fields_.minute.get();
    return Timeline::meetings(fields_.meetingRows.get(), fields_.upcoming.get(), fields_.activeMeeting.get(),
                              platform::Date::now(), platform::Calendar::current());
}

// Orders the timeline by start, earliest first, so a positive offset goes later. With meetings at
// 9:00, 10:00 and 11:00 and the second open, 1 gives 11:00, -1 gives 9:00 and 2 gives none.
std::optional<WindowSelection> WindowNavigation::adjacentMeeting(int offset) const {
    struct Placed {
        platform::Date start;
        std::string id;
        WindowSelection selection;
    };
    std::vector<Placed> placed;
    for (const TimelineItem& item : meetingTimeline().items()) {
        placed.push_back({item.start(), item.id(), item.selection()});
    }
    // Equal starts are ordered by id, so stepping between them doesn't depend on the order the
    // timeline lists them in.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& first, const Placed& second) {
        return first.start != second.start ? first.start < second.start : first.id < second.id;
    });
    const auto& current = fields_.selection.get();
    if (!current) {
        return std::nullopt;
    }
    const auto found = std::find_if(placed.begin(), placed.end(),
                                    [&](const Placed& entry) { return entry.selection == *current; });
    if (found == placed.end()) {
        return std::nullopt;
    }
    // Signed arithmetic lets a step before the first entry show as -1 instead of wrapping to a
    // huge index.
    const auto position = static_cast<long long>(found - placed.begin()) + offset;
    if (position < 0 || position >= static_cast<long long>(placed.size())) {
        return std::nullopt;
    }
    return placed[static_cast<std::size_t>(position)].selection;
}

} // namespace tamsel::app
