#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "Core/Model/MeetingNotes.h"
#include "Core/Store/Store.h"
#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/Log/Logger.h"
#include "TamselVoice/State/Awaiting.h"

namespace tamsel {
class TamselAPI;
}

namespace tamsel::app {

class AppState;

// Has the cloud service write notes for finished meetings from their transcript and the user's own
// notes, and stores them against the notes revision that was sent. At most one piece of work per
// meeting; its progress is the meeting's EnhancementOperation in the UI state. A result that could not
// be stored is kept in memory, so that a retry stores it without asking the service again; a result
// written for notes the user has changed since is stored as outlineChanged, never as notes.
//
// Lives on the main queue; the flushes, store calls and the request are awaits off it.
class MeetingEnhancementCoordinator {
public:
    // What the service gave, or why it gave nothing.
    struct Markdown {
        std::string markdown;
        std::optional<std::string> title;
        friend bool operator==(const Markdown&, const Markdown&) = default;
    };
    using ResultValue = std::variant<Markdown, MeetingNotes::EnhancementFailure>;

    struct RetainedResult {
        // The notes revision sent and marked pending.
        std::int64_t revision = 0;
        // The state's edit counter of the meeting's notes when the request was prepared.
        std::int64_t editRevision = 0;
        ResultValue value;
    };

    static constexpr std::string_view serviceFailureText =
        "Couldn't write notes. Retry when the service is available.";

    MeetingEnhancementCoordinator(AppState& state, std::shared_ptr<Store> store,
                                  std::shared_ptr<TamselAPI> cloud, platform::MainQueue& queue,
                                  platform::Executor& executor);
    MeetingEnhancementCoordinator(const MeetingEnhancementCoordinator&) = delete;
    MeetingEnhancementCoordinator& operator=(const MeetingEnhancementCoordinator&) = delete;

    // Starts the work for the meeting unless some runs; with a retained result, only stores that.
    // `automatic` tells the start at a meeting's end from the user's; both run the same steps, but the
    // automatic start first asks whether the user has a credential, and without one does nothing.
    void enhanceMeeting(const platform::UUID& meetingID, bool automatic);
    // Stores the retained result again, unless work for the meeting runs or nothing is retained.
    void retrySavingEnhancement(const platform::UUID& meetingID);

    // Whether work for the meeting runs; the result retained for it, if any.
    bool isRunning(const platform::UUID& meetingID) const { return tasks_.contains(meetingID); }
    const RetainedResult* retained(const platform::UUID& meetingID) const;

private:
    void generate(const platform::UUID& meetingID, Completion done);
    void request(const platform::UUID& meetingID, std::shared_ptr<const Store::WholeMeeting> whole,
                 std::int64_t revision, std::int64_t editRevision, Completion done);
    void saveRetainedResult(const platform::UUID& meetingID, Completion done);
    void storeFailure(const platform::UUID& meetingID, Completion done);
    void finishSaving(const platform::UUID& meetingID, Completion done);
    void saveFailed(const platform::UUID& meetingID, const std::exception_ptr& error, Completion done);
    void preparationFailed(const platform::UUID& meetingID, const std::exception_ptr& error, Completion done);
    void retain(const platform::UUID& meetingID, RetainedResult result);
    template <typename Step, typename Continuation> void await(Step step, Continuation continuation) {
        awaitStep(executor_, queue_, lifetime_, std::move(step), std::move(continuation));
    }

    AppState& state_;
    std::shared_ptr<Store> store_;
    std::shared_ptr<TamselAPI> cloud_;
    std::unordered_set<platform::UUID> tasks_;
    std::unordered_map<platform::UUID, RetainedResult> retained_;
    platform::MainQueue& queue_;
    platform::Executor& executor_;
    const platform::Logger logger_{"com.tamselvoice", "enhancement"};
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
