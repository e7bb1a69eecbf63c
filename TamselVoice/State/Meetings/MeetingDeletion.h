#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/Log/Logger.h"
#include "TamselVoice/State/Awaiting.h"
#include "TamselVoice/State/Meetings/MeetingServices.h"

namespace tamsel {
class Store;
struct MeetingAudioFiles;
} // namespace tamsel

namespace tamsel::app {

class AppState;

// Deletes a stored meeting: its rows, its place in the UI and its audio files. The meeting being recorded
// is refused.
//
// Lives on the main queue; the recorder, store and file calls are awaits off it.
class MeetingDeletion {
public:
    // Deleting a meeting was refused.
    class Error : public platform::Error {
    public:
        enum class Case { recording };
        using enum Case;

        explicit Error(Case value);
        Case value() const { return value_; }

    private:
        Case value_;
    };

    MeetingDeletion(AppState& state, std::shared_ptr<RecorderService> recorder, std::shared_ptr<Store> store,
                    platform::MainQueue& queue, platform::Executor& executor);
    MeetingDeletion(const MeetingDeletion&) = delete;
    MeetingDeletion& operator=(const MeetingDeletion&) = delete;

    // Fails with Error::recording for the meeting being recorded, or with the store's error. A file that
    // cannot be removed is logged only.
    void deleteMeeting(const platform::UUID& meetingID, std::function<void(std::exception_ptr)> completion);

private:
    // Off the main queue: the meeting's audio files, each in both forms; a failure is logged only.
    static void removeAudioFiles(const MeetingAudioFiles& files, const platform::Logger& logger);
    template <typename Step, typename Continuation> void await(Step step, Continuation continuation) {
        awaitStep(executor_, queue_, lifetime_, std::move(step), std::move(continuation));
    }

    AppState& state_;
    std::shared_ptr<RecorderService> recorder_;
    std::shared_ptr<Store> store_;
    platform::MainQueue& queue_;
    platform::Executor& executor_;
    const platform::Logger logger_{"com.tamselvoice", "detector"};
    // Expires with the deletion, so continuations that come back later find it gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
