#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Core/Cloud/AskRoundWire.h"
#include "Core/Model/MeetingChat.h"
#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Foundation/UUID.h"
#include "TamselVoice/State/Awaiting.h"

namespace tamsel {
class Store;
class TamselAPI;
} // namespace tamsel

namespace tamsel::app {

class AppState;

// Questions over all meetings and chats about one meeting, with their states in the UI: the ask card's
// progress, the pending chat row, and an answer that could not be saved, kept for a retry.
//
// Lives on the main queue; the runners and store calls are awaits off it.
class MeetingChatCoordinator {
public:
    // How a question over all meetings went: the rounds of search and every passage sent.
    using AskCompletion = std::function<void(std::int64_t rounds, std::vector<AskPassageWire> passages)>;

    static constexpr std::size_t chatQuestionLimit = 500;

    MeetingChatCoordinator(AppState& state, std::shared_ptr<Store> store, std::shared_ptr<TamselAPI> cloud,
                           platform::MainQueue& queue, platform::Executor& executor);
    MeetingChatCoordinator(const MeetingChatCoordinator&) = delete;
    MeetingChatCoordinator& operator=(const MeetingChatCoordinator&) = delete;

    void ask(const std::string& question, AskCompletion completion = {});
    // One chat turn about a meeting: `onPending` runs on the main queue once the pending row exists.
    void chat(const platform::UUID& meetingID, MeetingChat::Kind kind, const std::string& question,
              const std::optional<platform::UUID>& retryID, Completion onPending, Completion completion = {});
    void retrySavingChat(const platform::UUID& meetingID, Completion completion = {});

private:
    template <typename Step, typename Continuation> void await(Step step, Continuation continuation) {
        awaitStep(executor_, queue_, lifetime_, std::move(step), std::move(continuation));
    }

    AppState& state_;
    std::shared_ptr<Store> store_;
    std::shared_ptr<TamselAPI> cloud_;
    platform::MainQueue& queue_;
    platform::Executor& executor_;
    // Expires with the coordinator, so continuations that come back later find it gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
