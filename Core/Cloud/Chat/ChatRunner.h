#pragma once

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Core/Cloud/ChatRequestWire.h"
#include "Core/Model/MeetingChat.h"
#include "Core/Model/VocabularyEntry.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel {

class Store;
class TamselAPI;

// Carries out one chat request about one meeting: decides whether it may start, answers a catch-up
// itself when nobody else has said anything new, stores the request pending, sends the meeting's
// context for up to three rounds (running the searches the service asks for over the other
// meetings) and stores the answer with the passages it cites, or marks the request failed. Nothing is
// locked here: the store's one pending request per meeting keeps two runs apart. Writes no log.
class ChatRunner {
public:
    // The final write of the request failed; the stored row stays pending until `row`, the request
    // as it should have been stored, is written.
    class SaveError : public platform::Error {
    public:
        explicit SaveError(MeetingChat row);

        const MeetingChat& row() const { return row_; }

    private:
        MeetingChat row_;
    };

    // Told once the request is stored pending.
    using PendingCallback = std::function<void()>;

    // Both are shared and must outlive the runner.
    ChatRunner(const TamselAPI& cloud, const Store& store) : cloud_(cloud), store_(store) {}

    // Blocks the calling thread until the request is answered or failed and written. Returns without
    // storing anything when the meeting is gone, a request of it is pending, `retryID` names no failed
    // request of it, or a catch-up would repeat the nothing-new answer just given. Throws the store's
    // errors of the first reads and of storing the request, and SaveError for the final write; a
    // failed cloud call, cancelled by `stop` or not, fails the request instead.
    void run(const platform::UUID& meetingID, MeetingChat::Kind kind, const std::string& question,
             const std::vector<VocabularyEntry>& vocabulary, const std::optional<platform::UUID>& retryID,
             const PendingCallback& onPending, std::stop_token stop = {}) const;

private:
    // Rounds with the service until an answer, a failure or the third round; sets the record's state,
    // answer and passages.
    void converse(MeetingChat& record, ChatRequestWire body, std::stop_token stop) const;

    const TamselAPI& cloud_;
    const Store& store_;
};

} // namespace tamsel
