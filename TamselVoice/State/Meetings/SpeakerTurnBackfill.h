#pragma once

#include <memory>
#include <utility>

#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/MainQueue.h"
#include "TamselVoice/State/Awaiting.h"
#include "TamselVoice/State/Meetings/MeetingServices.h"

namespace tamsel {
class Store;
} // namespace tamsel

namespace tamsel::app {

// Labels the speakers of stored meetings that have none yet, from their recorded call audio. A meeting
// whose audio is gone is skipped; one that fails is listed again at the next backfill. Without a ready model
// it labels nothing, and with no meeting to label it does not prepare the model at all.
//
// Lives on the main queue; the labelling is an await off it.
class SpeakerTurnBackfill {
public:
    // Without a diarizer a backfill does nothing.
    SpeakerTurnBackfill(std::shared_ptr<DiarizerService> diarizer, std::shared_ptr<Store> store,
                        platform::MainQueue& queue, platform::Executor& executor);
    SpeakerTurnBackfill(const SpeakerTurnBackfill&) = delete;
    SpeakerTurnBackfill& operator=(const SpeakerTurnBackfill&) = delete;

    void backfill(Completion completion = {});

private:
    template <typename Step, typename Continuation> void await(Step step, Continuation continuation) {
        awaitStep(executor_, queue_, lifetime_, std::move(step), std::move(continuation));
    }

    std::shared_ptr<DiarizerService> diarizer_;
    std::shared_ptr<Store> store_;
    platform::MainQueue& queue_;
    platform::Executor& executor_;
    // Expires with the backfill, so a continuation that comes back later finds it gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
