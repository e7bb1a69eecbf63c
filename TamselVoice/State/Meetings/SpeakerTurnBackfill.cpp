// Labelling the speakers of stored meetings that have none yet.
#include "TamselVoice/State/Meetings/SpeakerTurnBackfill.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "Core/Store/Store.h"
#include "TamselVoice/State/Meetings/MeetingCoordinatorSupport.h"

namespace tamsel::app {

SpeakerTurnBackfill::SpeakerTurnBackfill(std::shared_ptr<DiarizerService> diarizer,
                                         std::shared_ptr<Store> store, platform::MainQueue& queue,
                                         platform::Executor& executor)
    : diarizer_(std::move(diarizer)), store_(std::move(store)), queue_(queue), executor_(executor) {}

void SpeakerTurnBackfill::backfill(Completion completion) {
    if (!diarizer_) {
        finishCompletion(completion);
        return;
    }
    await(
        [diarizer = diarizer_, store = store_] {
            std::vector<Meeting> lacking;
            try {
                lacking = store->meetingsLackingSpeakerTurns();
            } catch (...) {
                return false;
            }
            std::erase_if(lacking, [](const Meeting& meeting) {
                std::error_code missing;
                return !std::filesystem::exists(meeting.others.audioURL, missing);
            });
            // The model is fetched for a meeting that needs it, never for nothing; with no such meeting, a
            // failure it shows no longer calls for retries.
            if (lacking.empty()) {
                diarizer->notNeeded();
                return true;
            }
            // A model that cannot be had is not asked for again meeting by meeting: that would count one
            // retry as many.
            if (!diarizer->warm()) {
                return false;
            }
            for (const Meeting& meeting : lacking) {
                try {
                    store->replaceSpeakerTurns(diarizer->turns(meeting.others.audioURL), meeting.id);
                } catch (...) {
                    // This meeting only: it is listed again at the next backfill.
                }
            }
            return true;
        },
        [completion = std::move(completion)](Awaited<bool>&) { finishCompletion(completion); });
}

} // namespace tamsel::app
