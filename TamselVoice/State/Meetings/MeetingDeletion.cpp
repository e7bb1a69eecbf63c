// Deleting stored meetings with their audio.
#include "TamselVoice/State/Meetings/MeetingDeletion.h"

#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

#include "Core/Meetings/Compression/Compression.h"
#include "Core/Store/Store.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Meetings/MeetingCoordinatorSupport.h"

namespace tamsel::app {

MeetingDeletion::Error::Error(Case value)
    : platform::Error("The meeting is still recording."), value_(value) {}

MeetingDeletion::MeetingDeletion(AppState& state, std::shared_ptr<RecorderService> recorder,
                                 std::shared_ptr<Store> store, platform::MainQueue& queue,
                                 platform::Executor& executor)
    : state_(state), recorder_(std::move(recorder)), store_(std::move(store)), queue_(queue),
      executor_(executor) {}

void MeetingDeletion::deleteMeeting(const platform::UUID& meetingID,
                                    std::function<void(std::exception_ptr)> completion) {
    // An exception in a step comes out of get() on the main queue, so each continuation reads its
    // result inside a try.
    await([recorder = recorder_] { return recorder->activeMeetingID(); },
          [this, meetingID,
           completion = std::move(completion)](Awaited<std::optional<platform::UUID>>& active) mutable {
              try {
                  // An empty optional equals no identifier, so with nothing being recorded the
                  // deletion goes on.
                  if (active.get() == meetingID) {
                      finishFailable(completion, std::make_exception_ptr(Error(Error::recording)));
                      return;
                  }
              } catch (...) {
                  // If the recorder cannot tell which meeting is active, the deletion ends here,
                  // before the store is touched.
                  finishFailable(completion, std::current_exception());
                  return;
              }
              // The rows go first and the store hands back where the audio lies, as nothing could
              // look that up afterwards.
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
                        // Without audio locations the operation ends as a success, and neither the
                        // UI state nor the disk is touched.
                        if (!files) {
                            finishFailable(completion, nullptr);
                            return;
                        }
                        // The UI lets the meeting go before the files are removed, so a slow disk
                        // does not keep a deleted meeting on screen.
                        state_.didDelete(WindowSelection::meeting(meetingID));
                        // The step takes copies of the locations and the logger and calls a static
                        // function, so it needs nothing of this object while it runs on the
                        // executor.
                        await(
                            [logger = logger_, files = *files] {
                                removeAudioFiles(files, logger);
                                return true;
                            },
                            [completion = std::move(completion)](Awaited<bool>&) {
                                // The step's result is not read: the rows are gone by now, so
                                // trouble with the files does not turn the deletion into a
                                // failure.
                                finishFailable(completion, nullptr);
                            });
                    });
          });
}

void MeetingDeletion::removeAudioFiles(const MeetingAudioFiles& files, const platform::Logger& logger) {
    // A set, so a path that both locations lead to is handled once.
    std::set<std::filesystem::path> paths;
    for (const std::filesystem::path& location : {files.you, files.others}) {
        for (const std::filesystem::path& path : Compression::audioFiles(location)) {
            paths.insert(path);
        }
    }
    for (const std::filesystem::path& path : paths) {
        // The error_code overloads report instead of throwing, so one bad file does not end the
        // loop. A path whose existence cannot be determined counts as absent and is skipped.
        std::error_code error;
        if (!std::filesystem::exists(path, error)) {
            continue;
        }
        // remove also returns false when the file vanished since the check; error is then clear
        // and nothing is logged.
        if (!std::filesystem::remove(path, error) && error) {
            logger.error("audio delete failed {}: {}", platform::log::pub(path.filename().string()),
                         platform::log::pub(error.message()));
        }
    }
}

} // namespace tamsel::app
