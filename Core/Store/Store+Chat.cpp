// Each meeting's chat thread: questions and catch-up requests with their answers.

#include "Core/Store/Store.h"

#include <string>

namespace tamsel {

// Takes the connection so that a single read and the observed stream share one query. Questions
// with the same createdAt are ordered by rowid, which keeps the thread's order stable.
std::vector<MeetingChat> Store::fetchChat(Database& database, const platform::UUID& meetingID) {
    std::vector<MeetingChat> thread;
    for (const Row& row : database.fetchAll(
             "SELECT * FROM meetingChat WHERE meetingID = ? ORDER BY createdAt, rowid", {meetingID})) {
        thread.push_back(Records::meetingChat(row));
    }
    return thread;
}

std::vector<MeetingChat> Store::meetingChat(const platform::UUID& meetingID) const {
    return read([&](Database& database) { return fetchChat(database, meetingID); });
}

void Store::insertChat(const MeetingChat& chat, const std::optional<platform::UUID>& replacingFailed) const {
    write([&](Database& database) {
        if (replacingFailed) {
            // Removes the old question only if it belongs to this meeting and is still failed;
            // otherwise it stays, and the new one is inserted either way.
            database.execute("DELETE FROM meetingChat WHERE id = ? AND meetingID = ? AND state = 'failed'",
                             {*replacingFailed, chat.meetingID});
        }
        // The answer and passages are written only by updateChat.
        database.execute("INSERT INTO meetingChat (id, meetingID, createdAt, kind, question, sinceMs, "
                         "throughMs, state) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                         {chat.id, chat.meetingID, chat.createdAt, chat.kind.rawValue(), chat.question,
                          chat.sinceMs, chat.throughMs, chat.state.rawValue()});
    });
}

// Changes only the state, answer and passages; the question and its time range stay as inserted.
// An id that isn't stored updates no row.
void Store::updateChat(const MeetingChat& chat) const {
    const std::string passages = Records::passagesText(chat.passages);
    write([&](Database& database) {
        database.execute("UPDATE meetingChat SET state = ?, answer = ?, passages = ? WHERE id = ?",
                         {chat.state.rawValue(), chat.answer, passages, chat.id});
    });
}

// Covers every meeting and can't tell an abandoned question from one still being answered, so call
// it only while no answer is under way. The rows it marks can then be replaced through insertChat.
void Store::failInterruptedChats() const {
    write([](Database& database) {
        database.execute("UPDATE meetingChat SET state = 'failed' WHERE state = 'pending'");
    });
}

} // namespace tamsel
