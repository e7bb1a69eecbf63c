/*
 * Has the cloud write a stored meeting's notes and keeps the outcome in memory until the store has
 * taken it. A run flushes the user's notes, reads the meeting, marks it pending, asks the service
 * and saves, each step started from the callback of the one before on the main queue. Two
 * revisions travel along: the store's notes revision, handed to each write, and the UI's edit
 * revision, compared again on the way to notice typing. A meeting stays in tasks_ until its
 * completion runs, so each path through the steps has to call that completion once.
 */
#include "TamselVoice/State/Meetings/MeetingEnhancementCoordinator.h"

#include <exception>
#include <utility>

#include "Core/Cloud/Client/TamselAPI.h"
#include "Core/Cloud/Client/TamselAPIError.h"
#include "Core/Store/Store.h"
#include "Core/Transcription/Transcript.h"
#include "Platform/Foundation/ErrorDescription.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Notes/NotesMarkdown.h"

namespace tamsel::app {
namespace {

// A continuation of the UI state's that runs only while the coordinator still exists.
template <typename Body> auto whileEnhancementsLive(const std::shared_ptr<int>& lifetime, Body body) {
    // The weak pointer does not prolong the coordinator's life. The lambda is mutable so that a
    // body can move its captured completion onward, which makes it good for one call.
    return [alive = std::weak_ptr<int>(lifetime), body = std::move(body)](auto&&... arguments) mutable {
        if (!alive.expired()) {
            body(std::forward<decltype(arguments)>(arguments)...);
        }
    };
}

} // namespace

MeetingEnhancementCoordinator::MeetingEnhancementCoordinator(AppState& state, std::shared_ptr<Store> store,
                                                             std::shared_ptr<TamselAPI> cloud,
                                                             platform::MainQueue& queue,
                                                             platform::Executor& executor)
    : state_(state), store_(std::move(store)), cloud_(std::move(cloud)), queue_(queue), executor_(executor) {}

// Null when nothing waits for the meeting. The pointer leads into retained_, so it must not be
// kept beyond the current turn of the main queue: a finished save erases the entry.
const MeetingEnhancementCoordinator::RetainedResult*
MeetingEnhancementCoordinator::retained(const platform::UUID& meetingID) const {
    const auto found = retained_.find(meetingID);
    return found == retained_.end() ? nullptr : &found->second;
}

void MeetingEnhancementCoordinator::enhanceMeeting(const platform::UUID& meetingID, bool automatic) {
    // A second request while one is under way is dropped, not queued.
    if (tasks_.contains(meetingID)) {
        return;
    }
    // This comes before the meeting enters tasks_, because the retry checks that set itself and
    // would otherwise return without doing anything.
    if (retained_.contains(meetingID)) {
        // The service is not asked again while a result waits to be stored.
        retrySavingEnhancement(meetingID);
        return;
    }
    // Entered before the first asynchronous step, so a request arriving in between is already
    // turned away.
    tasks_.insert(meetingID);
    // The completion is the one thing that frees the meeting again; a path that forgot it would
    // block later requests for as long as this object lives.
    Completion done = [this, meetingID] { tasks_.erase(meetingID); };
    // A run the user asked for skips the credential check and starts in a later turn of the main
    // queue, after the caller has returned.
    if (!automatic) {
        queue_.async(whileEnhancementsLive(lifetime_, [this, meetingID, done = std::move(done)]() mutable {
            generate(meetingID, std::move(done));
        }));
        return;
    }
    // Notes that write themselves need the user's credential: without one they are not attempted, so the
    // meeting never shows a failure for a feature that was never set up.
    await([cloud = cloud_] { return cloud->hasCredential(); },
          [this, meetingID, done = std::move(done)](Awaited<bool>& credential) mutable {
              bool present = false;
              try {
                  present = credential.get();
              } catch (...) {
                  // A provider that fails has no credential to give.
              }
              if (!present) {
                  logger_.notice("meeting notes not attempted: no cloud credential");
                  done();
                  return;
              }
              generate(meetingID, std::move(done));
          });
}

void MeetingEnhancementCoordinator::retrySavingEnhancement(const platform::UUID& meetingID) {
    // Needs a result to save and no run under way, since that run would save the same entry
    // itself.
    if (tasks_.contains(meetingID) || !retained_.contains(meetingID)) {
        return;
    }
    // Shown at once, before the queued save gets its turn; saveRetainedResult sets the same state
    // again, which also covers the callers that come straight from a request.
    state_.applyEnhancementOperation(EnhancementOperation::saving, meetingID);
    tasks_.insert(meetingID);
    queue_.async(whileEnhancementsLive(lifetime_, [this, meetingID] {
        saveRetainedResult(meetingID, [this, meetingID] { tasks_.erase(meetingID); });
    }));
}

// A null error stands for a reason that is no exception, such as unflushed or freshly edited
// notes, and is not logged. Nothing is retained at this stage, so the next enhanceMeeting starts
// again from the beginning.
void MeetingEnhancementCoordinator::preparationFailed(const platform::UUID& meetingID,
                                                      const std::exception_ptr& error, Completion done) {
    if (error) {
        logger_.error("enhancement preparation failed: {}",
                      platform::log::pub(platform::errorDescription(error)));
    }
    state_.applyEnhancementOperation(EnhancementOperation::preparationFailed, meetingID);
    done();
}

void MeetingEnhancementCoordinator::generate(const platform::UUID& meetingID, Completion done) {
    state_.applyEnhancementOperation(EnhancementOperation::preparing, meetingID);
    // The notes are read from the store below, so text still held by the UI must be written first
    // or the service would work from older notes.
    state_.flushNotes(
        NotesTarget::meeting(meetingID),
        whileEnhancementsLive(lifetime_, [this, meetingID, done = std::move(done)](bool flushed) mutable {
            if (!flushed) {
                preparationFailed(meetingID, nullptr, std::move(done));
                return;
            }
            // Taken after the flush, as the mark of the text that the following read should find.
            // An edit during a later wait moves the UI's revision away from it.
            const std::int64_t editRevision = state_.notesEditRevision(meetingID);
            await([store = store_, meetingID] { return store->meeting(meetingID); },
                  [this, meetingID, editRevision,
                   done = std::move(done)](Awaited<std::optional<Store::WholeMeeting>>& result) mutable {
                      std::optional<Store::WholeMeeting> whole;
                      try {
                          whole = std::move(result.get());
                      } catch (...) {
                          preparationFailed(meetingID, std::current_exception(), std::move(done));
                          return;
                      }
                      // A meeting that was deleted or is not ready is no failure: the operation is
                      // cleared and the run ends quietly.
                      if (!whole || whole->meeting.state != Meeting::State::ready) {
                          state_.applyEnhancementOperation(std::nullopt, meetingID);
                          done();
                          return;
                      }
                      // The user may have typed while the store was being read. If the revision
                      // was 7 after the flush and is 8 now, the text just read is outdated, and
                      // nothing has been marked in the store yet, so the run can simply stop.
                      if (state_.hasPendingNotes(meetingID) ||
                          state_.notesEditRevision(meetingID) != editRevision) {
                          preparationFailed(meetingID, nullptr, std::move(done));
                          return;
                      }
                      // This one counts the store's notes, not the UI's edits. It goes with the
                      // later writes too, so the store can tell whether they still fit its notes.
                      const std::int64_t revision = whole->notes.revision;
                      // The meeting moves into a shared constant object: the later callbacks pass
                      // it on without copying the transcript, and the executor may read it while
                      // the main queue goes on.
                      await([store = store_, meetingID,
                             revision] { return store->markEnhancementPending(meetingID, revision); },
                            [this, meetingID, revision, editRevision,
                             whole = std::make_shared<const Store::WholeMeeting>(std::move(*whole)),
                             done = std::move(done)](Awaited<bool>& marked) mutable {
                                bool pending = false;
                                try {
                                    pending = marked.get();
                                } catch (...) {
                                    preparationFailed(meetingID, std::current_exception(), std::move(done));
                                    return;
                                }
                                if (!pending) {
                                    // The notes revision moved on: the newer notes decide.
                                    state_.applyEnhancementOperation(std::nullopt, meetingID);
                                    done();
                                    return;
                                }
                                // From here a plain return is not enough, because the store
                                // already holds the pending mark. The changed outline is therefore
                                // retained as a failure and saved like a result, which replaces
                                // that mark.
                                if (state_.notesEditRevision(meetingID) != editRevision) {
                                    retain(meetingID,
                                           {revision, editRevision,
                                            MeetingNotes::EnhancementFailure(
                                                MeetingNotes::EnhancementFailure::OutlineChanged{})});
                                    saveRetainedResult(meetingID, std::move(done));
                                    return;
                                }
                                request(meetingID, std::move(whole), revision, editRevision, std::move(done));
                            });
                  });
        }));
}

void MeetingEnhancementCoordinator::request(const platform::UUID& meetingID,
                                            std::shared_ptr<const Store::WholeMeeting> whole,
                                            std::int64_t revision, std::int64_t editRevision,
                                            Completion done) {
    // The request is sent from the second reload's callback, so the selected meeting and the
    // notepad are both reloaded with the pending mark in the store before the service starts.
    state_.applyEnhancementOperation(EnhancementOperation::generating, meetingID);
    state_.reloadSelectedMeeting(whileEnhancementsLive(
        lifetime_, [this, meetingID, whole, revision, editRevision, done = std::move(done)]() mutable {
            state_.reloadNotepadMeeting(
                meetingID, whileEnhancementsLive(lifetime_, [this, meetingID, whole, revision, editRevision,
                                                             done = std::move(done)]() mutable {
                    await(
                        [cloud = cloud_, whole]() -> ResultValue {
                            // Exceptions become values here, so a failed request is retained and
                            // saved on the same path as written notes.
                            try {
                                // The turns are put together on the executor, which keeps a long
                                // transcript from holding up the main queue.
                                const std::vector<TranscriptTurn> speech =
                                    Transcript::turns(whole->segments, {}, whole->speakerTurns);
                                TamselAPI::EnhanceResult written = cloud->enhance(
                                    speech, NotesMarkdown::forEnhancement(whole->notes.userNotes),
                                    whole->meeting.attendees);
                                return Markdown{std::move(written.markdown), std::move(written.title)};
                            } catch (const TamselAPIError& error) {
                                // An oversized request gets a failure of its own. Other service
                                // errors leave this handler without returning and reach the
                                // general failure below, as do exceptions of other types.
                                if (error.errorCase() == TamselAPIError::Case::requestTooLarge) {
                                    return MeetingNotes::EnhancementFailure(
                                        MeetingNotes::EnhancementFailure::TooLong{});
                                }
                            } catch (...) {
                            }
                            return MeetingNotes::EnhancementFailure(
                                MeetingNotes::EnhancementFailure::Service{std::string(serviceFailureText)});
                        },
                        [this, meetingID, revision, editRevision,
                         done = std::move(done)](Awaited<ResultValue>& result) mutable {
                            ResultValue value = MeetingNotes::EnhancementFailure(
                                MeetingNotes::EnhancementFailure::Service{std::string(serviceFailureText)});
                            try {
                                value = std::move(result.get());
                            } catch (...) {
                                // The request step maps every failure itself.
                            }
                            // Retained before the save is tried, so a failing store does not cost
                            // the answer: a retry writes this entry without asking the service
                            // again.
                            retain(meetingID, {revision, editRevision, std::move(value)});
                            saveRetainedResult(meetingID, std::move(done));
                        });
                }));
        }));
}

void MeetingEnhancementCoordinator::retain(const platform::UUID& meetingID, RetainedResult result) {
    retained_.insert_or_assign(meetingID, std::move(result));
}

void MeetingEnhancementCoordinator::saveRetainedResult(const platform::UUID& meetingID, Completion done) {
    const auto found = retained_.find(meetingID);
    // With no entry there is nothing to write, but the completion still has to free the meeting.
    if (found == retained_.end()) {
        done();
        return;
    }
    state_.applyEnhancementOperation(EnhancementOperation::saving, meetingID);
    // A failure does not depend on the current text, so it needs neither the flush nor the
    // comparison of revisions.
    if (std::holds_alternative<MeetingNotes::EnhancementFailure>(found->second.value)) {
        storeFailure(meetingID, std::move(done));
        return;
    }
    // Read before the flush, so that edits made during the request and edits made during the flush
    // are both caught. With a result for revision 7, typing during the request makes this 8, while
    // typing during the flush leaves it at 7 and moves the later reading to 8.
    const std::int64_t before = state_.notesEditRevision(meetingID);
    state_.flushNotes(
        NotesTarget::meeting(meetingID),
        whileEnhancementsLive(lifetime_, [this, meetingID, before,
                                          done = std::move(done)](bool flushed) mutable {
            // Looked up again, because other work may have run during the flush and the earlier
            // iterator may no longer be valid.
            auto kept = retained_.find(meetingID);
            if (kept == retained_.end()) {
                done();
                return;
            }
            RetainedResult& result = kept->second;
            // Checked ahead of the flush's outcome: once the outline has changed, the written
            // notes are given up for good, whether or not the flush succeeded.
            if (before != result.editRevision || result.editRevision != state_.notesEditRevision(meetingID)) {
                result.value =
                    MeetingNotes::EnhancementFailure(MeetingNotes::EnhancementFailure::OutlineChanged{});
                storeFailure(meetingID, std::move(done));
                return;
            }
            // The text is unchanged but could not be stored. The entry keeps its markdown, so a
            // later retry can still save it.
            if (!flushed) {
                state_.applyEnhancementOperation(EnhancementOperation::saveFailed, meetingID);
                done();
                return;
            }
            // A copy, not a move: the retained markdown has to survive a write that fails.
            const Markdown markdown = std::get<Markdown>(result.value);
            await(
                [store = store_, meetingID, markdown, revision = result.revision] {
                    return store->completeEnhancement(markdown.markdown, markdown.title, meetingID, revision);
                },
                [this, meetingID, done = std::move(done)](Awaited<EnhancementWriteOutcome>& outcome) mutable {
                    // The starting value is not relied on: get() either replaces it or throws and
                    // leaves through the handler.
                    EnhancementWriteOutcome written = EnhancementWriteOutcome::saved;
                    try {
                        written = outcome.get();
                    } catch (...) {
                        saveFailed(meetingID, std::current_exception(), std::move(done));
                        return;
                    }
                    // The store's notes moved on after the comparison above. The markdown is
                    // replaced by a failure, and that failure is what gets stored; an outcome
                    // other than stale ends the save normally.
                    if (written == EnhancementWriteOutcome::stale) {
                        if (auto stillRetained = retained_.find(meetingID);
                            stillRetained != retained_.end()) {
                            stillRetained->second.value = MeetingNotes::EnhancementFailure(
                                MeetingNotes::EnhancementFailure::OutlineChanged{});
                        }
                        storeFailure(meetingID, std::move(done));
                        return;
                    }
                    finishSaving(meetingID, std::move(done));
                });
        }));
}

void MeetingEnhancementCoordinator::storeFailure(const platform::UUID& meetingID, Completion done) {
    const auto found = retained_.find(meetingID);
    if (found == retained_.end()) {
        done();
        return;
    }
    // Callers must have put a failure into the entry, since std::get throws when it holds
    // markdown. The copy lets the step run on the executor without touching retained_, which
    // belongs to the main queue.
    const auto failure = std::get<MeetingNotes::EnhancementFailure>(found->second.value);
    await(
        [store = store_, meetingID, failure, revision = found->second.revision] {
            store->failEnhancement(failure, meetingID, revision);
            // The store call gives nothing back, so the step returns a value just to have
            // something to await; what counts is whether it throws.
            return true;
        },
        [this, meetingID, done = std::move(done)](Awaited<bool>& stored) mutable {
            try {
                stored.get();
            } catch (...) {
                // The failure stays retained as well, and a retry comes back here through
                // saveRetainedResult.
                saveFailed(meetingID, std::current_exception(), std::move(done));
                return;
            }
            finishSaving(meetingID, std::move(done));
        });
}

// Leaves the entry in retained_ while the completion frees the meeting; together these let
// retrySavingEnhancement, or a new enhanceMeeting, try the write again.
void MeetingEnhancementCoordinator::saveFailed(const platform::UUID& meetingID,
                                               const std::exception_ptr& error, Completion done) {
    logger_.error("enhancement save failed: {}", platform::log::pub(platform::errorDescription(error)));
    state_.applyEnhancementOperation(EnhancementOperation::saveFailed, meetingID);
    done();
}

void MeetingEnhancementCoordinator::finishSaving(const platform::UUID& meetingID, Completion done) {
    // The store has the outcome now, so the copy in memory goes. The meeting is still in tasks_
    // until the reloads are done, so no new run can slip in between.
    retained_.erase(meetingID);
    state_.reloadSelectedMeeting(whileEnhancementsLive(lifetime_, [this, meetingID,
                                                                   done = std::move(done)]() mutable {
        state_.reloadNotepadMeeting(
            meetingID, whileEnhancementsLive(lifetime_, [this, meetingID, done = std::move(done)]() mutable {
                // Cleared after both reloads, so the saving state stays up until they have called
                // back.
                state_.applyEnhancementOperation(std::nullopt, meetingID);
                done();
            }));
    }));
}

} // namespace tamsel::app
