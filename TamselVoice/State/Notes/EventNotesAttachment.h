#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Foundation/UUID.h"
#include "TamselVoice/State/Tracked.h"

namespace tamsel {
class Store;
}

namespace tamsel::app {

class NotesSaver;

// Links a recording to its calendar event without losing the notes typed on the event's page: they are
// written first, or, when they cannot be, carried over onto the meeting. It belongs to the main queue.
class EventNotesAttachment {
public:
    // `store` and `notes` are owned by the caller and outlive the attachment.
    EventNotesAttachment(const AlwaysTracked<std::shared_ptr<Store>>& store, NotesSaver& notes,
                         platform::MainQueue& queue, platform::Executor& executor);
    EventNotesAttachment(const EventNotesAttachment&) = delete;
    EventNotesAttachment& operator=(const EventNotesAttachment&) = delete;

    // Links the meeting to the event once the event's pending notes are written or carried over.
    // `completion` gets the error that stopped it, or nullptr.
    void attach(const std::string& eventID, const platform::UUID& meetingID,
                const std::vector<std::string>& attendees,
                std::function<void(std::exception_ptr)> completion);

private:
    const AlwaysTracked<std::shared_ptr<Store>>& store_;
    NotesSaver& notes_;
    platform::MainQueue& queue_;
    platform::Executor& executor_;
    // Expires with this attachment, so awaits that come back later find it gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
