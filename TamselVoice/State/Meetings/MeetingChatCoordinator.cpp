// Questions over all meetings and chats about one meeting, with their states in the UI.
#include <utility>

#include "Core/Cloud/Ask/AskRunner.h"
#include "Core/Cloud/Chat/ChatRunner.h"
#include "Core/Cloud/Client/TamselAPI.h"
#include "Core/Store/Store.h"
#include "Platform/Text/Trimming.h"
#include "Platform/Text/Utf16.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Meetings/MeetingChatCoordinator.h"
#include "TamselVoice/State/Meetings/MeetingCoordinatorSupport.h"

namespace tamsel::app {
namespace {

// Runs questions and chat turns on the executor and mirrors their progress, failures and unsaved
// answers into AppState on the main queue. chatPending serves as a lock per meeting: chat() and
// retrySavingChat() refuse to begin while the meeting is in it, and take it out before they run
// the completion. An answer that could not be stored waits in unsavedChat, which blocks new chat
// turns for that meeting until retrySavingChat() has written it. ask() stands apart from these
// tables and reports through askState.
constexpr std::string_view chatNotesUnsavedText = "Couldn't save your notes. Retry saving before asking.";
constexpr std::string_view chatAnswerUnsavedText = "Couldn't save the answer.";
constexpr std::string_view chatStartFailedText = "Couldn't start the answer. Try again.";

// Writes only when the text differs, so repeating the same failure does not modify the tracked
// table again.
void setChatSaveError(AppState& state, const platform::UUID& meetingID, std::string_view text) {
    const auto& errors = state.chatSaveError.get();
    if (const auto found = errors.find(meetingID); found != errors.end() && found->second == text) {
        return;
    }
    state.chatSaveError.modify([&](auto& table) { table.insert_or_assign(meetingID, std::string(text)); });
}

// Looks before modifying, so removing an absent entry leaves the tracked field untouched. Works
// for both the pending set and the maps keyed by meeting.
template <typename Table> void eraseChatEntry(Tracked<Table>& field, const platform::UUID& meetingID) {
    if (field.get().contains(meetingID)) {
        field.modify([&](Table& table) { table.erase(meetingID); });
    }
}

} // namespace

MeetingChatCoordinator::MeetingChatCoordinator(AppState& state, std::shared_ptr<Store> store,
                                               std::shared_ptr<TamselAPI> cloud, platform::MainQueue& queue,
                                               platform::Executor& executor)
    : state_(state), store_(std::move(store)), cloud_(std::move(cloud)), queue_(queue), executor_(executor) {}

// Runs the search off the main queue. Refusals and errors alike end up in askState, and the
// completion is called after that state is set.
void MeetingChatCoordinator::ask(const std::string& question, AskCompletion completion) {
    await(
        [cloud = cloud_, store = store_, question, &queue = queue_, alive = std::weak_ptr<int>(lifetime_),
         this] {
            const AskRunner runner(*cloud, *store);
            // The round callback may run off the main queue, so it only posts there; `this` is not
            // touched until the posted block has seen that the coordinator is alive.
            return runner.run(question, [&queue, alive, this](std::int64_t round) {
                queue.async([alive, this, round] {
                    const AskState searching = AskState::searching(round);
                    if (!alive.expired() && state_.askState.get() != searching) {
                        state_.askState.set(searching);
                    }
                });
            });
        },
        [this, completion = std::move(completion)](Awaited<AskRun>& result) {
            // Starts out as a failure: if get() throws, the assignment is never reached and the
            // failure outcome is what gets shown.
            AskRun run{AskOutcome(AskOutcome::Failed{std::string(AskRunner::failureText)})};
            try {
                run = std::move(result.get());
            } catch (...) {
                // The runner reports failures as its outcome; anything else reads the same.
            }
            // The ask card shows the runner's outcomes as they are; it is never reset to idle here.
            state_.askState.set(
                std::visit([](const auto& outcome) { return AskState(outcome); }, run.outcome.value()));
            if (completion) {
                completion(run.rounds, std::move(run.passages));
            }
        });
}

// Checks the request, saves pending notes, then runs the turn and records how it ended. A refused
// request still runs the completion, but not onPending, and leaves no error text. For a question,
// 500 UTF-16 units pass and 501 do not; an emoji that takes a surrogate pair counts as two, so 250
// of them fit and 251 do not. Other kinds skip the text check.
void MeetingChatCoordinator::chat(const platform::UUID& meetingID, MeetingChat::Kind kind,
                                  const std::string& question, const std::optional<platform::UUID>& retryID,
                                  Completion onPending, Completion completion) {
    if (state_.chatPending.get().contains(meetingID) || state_.unsavedChat.get().contains(meetingID)) {
        finishCompletion(completion);
        return;
    }
    // The limit counts UTF-16 code units, as the service does.
    if (kind == MeetingChat::Kind::question && (platform::trimmingWhitespace(question).empty() ||
                                                platform::utf16Length(question) > chatQuestionLimit)) {
        finishCompletion(completion);
        return;
    }
    // Set before the first asynchronous step, so a second call for this meeting made during the
    // notes flush is already refused.
    state_.chatPending.modify([&](auto& pending) { pending.insert(meetingID); });
    // Ends a turn that got past the checks. The pending mark goes first, so the completion can
    // itself start another chat for this meeting. It holds a bare `this`, so it may be called only
    // where the coordinator is known to be alive.
    const auto finish = [this, meetingID](const Completion& done) {
        eraseChatEntry(state_.chatPending, meetingID);
        finishCompletion(done);
    };
    // The notes are flushed before the runner starts, since it works from the store and would
    // otherwise miss edits not yet saved. A failed flush ends the turn without asking.
    state_.flushNotes(std::nullopt, [this, alive = std::weak_ptr<int>(lifetime_), meetingID, kind, question,
                                     retryID, onPending = std::move(onPending),
                                     completion = std::move(completion), finish](bool flushed) mutable {
        if (alive.expired()) {
            return;
        }
        if (!flushed) {
            setChatSaveError(state_, meetingID, chatNotesUnsavedText);
            finish(completion);
            return;
        }
        // The vocabulary is read here, while still on the main queue, and travels into the step as
        // a copy, as do the question and ids.
        await(
            [cloud = cloud_, store = store_, meetingID, kind, question, retryID,
             vocabulary = state_.vocabulary.get(), &queue = queue_, alive, onPending = std::move(onPending)] {
                const ChatRunner runner(*cloud, *store);
                runner.run(meetingID, kind, question, vocabulary, retryID, [&queue, alive, onPending] {
                    queue.async([alive, onPending] {
                        if (!alive.expired() && onPending) {
                            onPending();
                        }
                    });
                });
                // The value carries no meaning; the continuation calls get() so that an exception
                // from the runner is thrown again there.
                return true;
            },
            [this, meetingID, completion = std::move(completion), finish](Awaited<bool>& result) {
                try {
                    result.get();
                    // Success also clears an error left by an earlier turn; until then the old
                    // text stays up.
                    eraseChatEntry(state_.chatSaveError, meetingID);
                } catch (const ChatRunner::SaveError& error) {
                    // The row that could not be saved is kept whole, so a retry can store the
                    // answer without asking the service again.
                    state_.unsavedChat.modify(
                        [&](auto& rows) { rows.insert_or_assign(meetingID, error.row()); });
                    setChatSaveError(state_, meetingID, chatAnswerUnsavedText);
                } catch (...) {
                    setChatSaveError(state_, meetingID, chatStartFailedText);
                }
                finish(completion);
            });
    });
}

// Writes the kept row to the store again, with no new request to the service. Does nothing but run
// the completion when no row is kept or the meeting is busy.
void MeetingChatCoordinator::retrySavingChat(const platform::UUID& meetingID, Completion completion) {
    const auto& unsaved = state_.unsavedChat.get();
    const auto row = unsaved.find(meetingID);
    if (state_.chatPending.get().contains(meetingID) || row == unsaved.end()) {
        finishCompletion(completion);
        return;
    }
    state_.chatPending.modify([&](auto& pending) { pending.insert(meetingID); });
    // The step gets its own copy of the row, so it does not depend on the tracked table while it
    // runs off the main queue.
    await(
        [store = store_, chat = row->second] {
            store->updateChat(chat);
            return true;
        },
        [this, meetingID, completion = std::move(completion)](Awaited<bool>& result) {
            try {
                result.get();
                // Dropping the row is what lets chat() accept this meeting again, so it happens
                // only once the store has taken the update.
                eraseChatEntry(state_.unsavedChat, meetingID);
                eraseChatEntry(state_.chatSaveError, meetingID);
            } catch (...) {
                // The row stays for another retry.
                setChatSaveError(state_, meetingID, chatAnswerUnsavedText);
            }
            eraseChatEntry(state_.chatPending, meetingID);
            finishCompletion(completion);
        });
}

} // namespace tamsel::app
