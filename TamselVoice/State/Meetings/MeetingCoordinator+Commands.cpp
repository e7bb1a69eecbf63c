// Work on stored meetings: retrying a transcript, deleting, speaker backfill and compression.
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "Core/Meetings/Compression/Compression.h"
#include "Core/Store/Store.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Meetings/MeetingCoordinator.h"
#include "TamselVoice/State/Meetings/MeetingCoordinatorSupport.h"

namespace tamsel::app {

// Runs the longer operations on stored meetings as pairs of callables: the first does the
// recorder, store or file work on its own shared_ptr copies, the second takes the Awaited result
// and updates the state. Deletion chains three such pairs, so a meeting being recorded is refused
// before the store is touched, and audio is removed only after the store has handed over its
// files. The completion passed in is handed on along each path, failures included. Compression
// takes no completion and instead lines up behind the pass before it.
void MeetingCoordinator::retryTranscript(const platform::UUID& meetingID, Completion completion) {
    await(
        [recorder = recorder_, meetingID] {
            recorder->retryTranscription(meetingID);
            return true;
        },
        [this, meetingID, completion = std::move(completion)](Awaited<bool>& result) mutable {
            try {
                result.get();
            } catch (...) {
                applyMeetingError(describeError(std::current_exception()), meetingErrorSeconds);
                finishCompletion(completion);
                return;
            }
            // The notepad reload starts from the page reload's callback, so the completion travels
            // through both and is left to the last one.
            state_.reloadSelectedMeeting(
                [&state = state_, meetingID, completion = std::move(completion)]() mutable {
                    state.reloadNotepadMeeting(meetingID, std::move(completion));
                });
        });
}

void MeetingCoordinator::deleteMeeting(const platform::UUID& meetingID, Failable completion) {
    await([recorder = recorder_] { return recorder->activeMeetingID(); },
          [this, meetingID,
           completion = std::move(completion)](Awaited<std::optional<platform::UUID>>& active) mutable {
              try {
                  // An empty optional never equals the id, so with no active meeting the deletion
                  // goes on. With meeting A active, deleting A ends in DeleteError::recording
                  // while deleting B proceeds.
                  if (active.get() == meetingID) {
                      finishFailable(completion,
                                     std::make_exception_ptr(DeleteError(DeleteError::recording)));
                      return;
                  }
              } catch (...) {
                  finishFailable(completion, std::current_exception());
                  return;
              }
              await([store = store_, meetingID] { return store->deleteMeeting(meetingID); },
                    [this, meetingID, completion = std::move(completion)](
                        Awaited<std::optional<MeetingAudioFiles>>& deleted) mutable {
                        std::optional<MeetingAudioFiles> files;
                        try {
                            files = deleted.get();
                        } catch (...) {
                            finishFailable(completion, std::current_exception());
                            return;
                        }
                        // Without a file set from the store the call still ends as a success, but
                        // the state is not told of a deletion and no audio is looked for.
                        if (!files) {
                            finishFailable(completion, nullptr);
                            return;
                        }
                        // The state learns of the deletion before the files go. The last
                        // continuation ignores its result, so audio that cannot be removed neither
                        // fails the deletion nor brings the meeting back.
                        state_.didDelete(WindowSelection::meeting(meetingID));
                        await(
                            [logger = logger_, files = *files] {
                                removeAudioFiles(files, logger);
                                return true;
                            },
                            [completion = std::move(completion)](Awaited<bool>&) {
                                finishFailable(completion, nullptr);
                            });
                    });
          });
}

void MeetingCoordinator::removeAudioFiles(const MeetingAudioFiles& files, const platform::Logger& logger) {
    // A set, so that a path listed for both locations is removed once.
    std::set<std::filesystem::path> paths;
    for (const std::filesystem::path& location : {files.you, files.others}) {
        for (const std::filesystem::path& path : Compression::audioFiles(location)) {
            paths.insert(path);
        }
    }
    for (const std::filesystem::path& path : paths) {
        std::error_code error;
        // With the error_code overload a failed check yields false instead of throwing, so that
        // path is passed over and the loop goes on.
        if (!std::filesystem::exists(path, error)) {
            continue;
        }
        // remove() also returns false, without an error, when the file vanished after the check
        // above; only a real failure is logged.
        if (!std::filesystem::remove(path, error) && error) {
            logger.error("audio delete failed {}: {}", platform::log::pub(path.filename().string()),
                         platform::log::pub(error.message()));
        }
    }
}

void MeetingCoordinator::backfillSpeakerTurns(Completion completion) {
    if (!diarizer_) {
        finishCompletion(completion);
        return;
    }
    await(
        [diarizer = diarizer_, store = store_] {
            diarizer->warm();
            std::vector<Meeting> lacking;
            try {
                lacking = store->meetingsLackingSpeakerTurns();
            } catch (...) {
                // The continuation does not look at this value: an unreadable list ends the
                // backfill as quietly as a full pass.
                return false;
            }
            for (const Meeting& meeting : lacking) {
                std::error_code missing;
                if (!std::filesystem::exists(meeting.others.audioURL, missing)) {
                    continue;
                }
                try {
                    // The turns are computed before replaceSpeakerTurns is entered, so a diarizer
                    // failure leaves the stored turns untouched.
                    store->replaceSpeakerTurns(diarizer->turns(meeting.others.audioURL), meeting.id);
                } catch (...) {
                    // This meeting only: it is listed again at the next backfill.
                }
            }
            return true;
        },
        [completion = std::move(completion)](Awaited<bool>&) { finishCompletion(completion); });
}

void MeetingCoordinator::compressRecordings() {
    // Taken before compression_ is overwritten, because the new task has to wait on the old one:
    // if A, B and C are asked for in quick succession, B waits for A and C for B.
    std::shared_ptr<platform::Task> previous = compression_;
    compression_ = platform::Task::start(
        [previous = std::move(previous), store = store_, compress = compress_, &queue = queue_,
         alive = std::weak_ptr<int>(lifetime_), this](std::stop_token) mutable {
            // Passes run strictly one after another, in the order asked for.
            if (previous) {
                previous->wait();
                // Lets go of the finished pass, which would otherwise be kept by this task's
                // captures, and its predecessor by it in turn.
                previous.reset();
            }
            compress(*store);
            queue.async([alive, this] {
                // The pass may outlast the coordinator, so this and the state may be used only
                // while lifetime_ still exists.
                if (alive.expired()) {
                    return;
                }
                state_.reloadSelectedMeeting([&state = state_] { state.reloadNotepadMeeting(std::nullopt); });
            });
        });
}

} // namespace tamsel::app
