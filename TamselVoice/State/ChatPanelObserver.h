#pragma once

#include <memory>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

#include "Core/Model/MeetingChat.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Foundation/UUID.h"
#include "TamselVoice/State/Awaiting.h"
#include "TamselVoice/State/OffMainJobs.h"
#include "TamselVoice/State/Tracked.h"

namespace tamsel {
class Store;
}

namespace tamsel::app {

// Keeps a chat panel's rows equal to the store's chat of a meeting: the store's stream is read on a
// thread of its own and each change is shown on the main queue. It writes the fields it is given, which
// its owner keeps for the views; it belongs to the main queue, as they do.
class ChatPanelObserver {
public:
    // The fields it keeps up to date, all owned by the caller and outliving it.
    struct Fields {
        Tracked<std::vector<MeetingChat>>& notepadChat;
        Tracked<std::vector<MeetingChat>>& pageChat;
        Tracked<std::unordered_map<platform::UUID, std::string>>& chatSaveError;
    };

    ChatPanelObserver(Fields fields, platform::MainQueue& queue);
    ChatPanelObserver(const ChatPanelObserver&) = delete;
    ChatPanelObserver& operator=(const ChatPanelObserver&) = delete;

    // Shows the meeting's chat from `store` in the notepad's panel (compact) or the meeting page's, until
    // `stop` is requested or the stream ends; `completion` then runs on the main queue. Without a store
    // it completes at once.
    void observe(std::shared_ptr<Store> store, const platform::UUID& meetingID, bool compact,
                 std::stop_token stop, Completion completion);

private:
    Fields fields_;
    platform::MainQueue& queue_;
    // Expires with this observer, so rows that come back later find it gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
    // Last, so that going away it stops the readings and waits for them before anything they use goes.
    OffMainJobs readers_;
};

} // namespace tamsel::app
