/*
 * Takes one chat request from the first store reads to the final write. `run` makes its checks
 * before anything is stored, inserts the pending row, and then either fills in the nothing-new
 * answer itself or hands the row to `converse`. `converse` reports its outcome in the row's state,
 * so one `updateChat` at the end serves answers and failures alike. The row's passage list ties
 * the steps together: `Chat::firstBody` seeds it from the thread, search rounds append to it, and
 * `keepCitedPassages` prunes it once the answer is known.
 */
#include "Core/Cloud/Chat/ChatRunner.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "Core/Cloud/AskRetrieval.h"
#include "Core/Cloud/ChatCatchUp.h"
#include "Core/Cloud/ChatCitationMarkup.h"
#include "Core/Cloud/ChatContext.h"
#include "Core/Cloud/ChatFitting.h"
#include "Core/Cloud/Client/TamselAPI.h"
#include "Core/Model/TimeLabel.h"
#include "Core/Store/Store.h"
#include "Core/Transcription/Transcript.h"
#include "Platform/Foundation/Date.h"

namespace tamsel {

namespace {

// Rounds count from 1, so searches can be run after rounds 1 and 2; a reply to round 3 that still
// asks for searches ends the request as failed.
constexpr std::int64_t lastChatRound = 3;

// A start of 0 means no earlier catch-up was answered, so there is no time to name.
// `repeatsNothingNew` compares stored answers with this text, so a changed wording no longer
// matches rows already stored.
std::string nothingNewText(std::int64_t sinceMs) {
    return sinceMs == 0 ? "Nothing new yet." : "Nothing new since " + timeLabel(sinceMs) + ".";
}

// The row is a nothing-new reply, and still nobody else has spoken since the point it reported
// from. Compared with the row's own start rather than the new one: a nothing-new reply moves the next
// catch-up's start to its own end, so a meeting where only the user speaks would otherwise get a
// "Nothing new since" reply after every "Nothing new yet.".
bool repeatsNothingNew(const MeetingChat& row, const std::vector<TranscriptTurn>& turns) {
    return row.kind == MeetingChat::Kind::catchUp && row.state == MeetingChat::State::answered &&
           row.sinceMs && row.answer == nothingNewText(*row.sinceMs) && Chat::nothingNew(turns, *row.sinceMs);
}

// Only the passages whose marker the answer holds, in their order.
void keepCitedPassages(MeetingChat& record) {
    // The answer must be set before this call, and already normalised: in "[P1, P2]" neither
    // "[P1]" nor "[P2]" would be found. The closing bracket in the search keeps passage 1 from
    // matching "[P12]".
    const std::string& answer = *record.answer;
    std::erase_if(record.passages, [&](const ChatPassage& passage) {
        return answer.find("[P" + std::to_string(passage.number) + "]") == std::string::npos;
    });
}

} // namespace

ChatRunner::SaveError::SaveError(MeetingChat row)
    : Error("The chat request could not be saved."), row_(std::move(row)) {}

void ChatRunner::run(const platform::UUID& meetingID, MeetingChat::Kind kind, const std::string& question,
                     const std::vector<VocabularyEntry>& vocabulary,
                     const std::optional<platform::UUID>& retryID, const PendingCallback& onPending,
                     std::stop_token stop) const {
    const std::optional<Store::WholeMeeting> whole = store_.meeting(meetingID);
    if (!whole) {
        return;
    }
    const std::vector<TranscriptTurn> turns =
        Transcript::turns(whole->segments, vocabulary, whole->speakerTurns);
    // Read before the new row is inserted, so the thread passed on as context holds earlier
    // requests only.
    const std::vector<MeetingChat> thread = store_.meetingChat(meetingID);
    if (std::any_of(thread.begin(), thread.end(),
                    [](const MeetingChat& row) { return row.state == MeetingChat::State::pending; })) {
        return;
    }
    // A retry has to name a row of this meeting's thread that is in the failed state; an id that
    // is unknown or belongs to an answered row ends the run with nothing stored.
    if (retryID && std::none_of(thread.begin(), thread.end(), [&](const MeetingChat& row) {
            return row.id == *retryID && row.state == MeetingChat::State::failed;
        })) {
        return;
    }

    const bool catchUp = kind == MeetingChat::Kind::catchUp;
    std::int64_t since = 0;
    bool nothingNew = false;
    std::string nothingNewAnswer;
    if (catchUp) {
        since = Chat::since(thread);
        nothingNewAnswer = nothingNewText(since);
        nothingNew = Chat::nothingNew(turns, since);
        // Only the newest row is compared, so a question asked in between lets the same
        // nothing-new reply be given again.
        if (nothingNew && !thread.empty() && repeatsNothingNew(thread.back(), turns)) {
            return;
        }
    }

    // The largest end among all turns, not the end of the last one, so overlapping turns cannot
    // pull it back. It stays 0 without turns, and once a catch-up is answered it is where the next
    // one starts.
    std::int64_t throughMs = 0;
    for (const TranscriptTurn& turn : turns) {
        throughMs = std::max(throughMs, turn.endMs);
    }
    MeetingChat record = MeetingChat::make(meetingID, kind, question,
                                           catchUp ? std::optional(since) : std::nullopt, throughMs);
    // An error here reaches the caller as it is, before `onPending` has been called; only the
    // write at the end is turned into SaveError.
    store_.insertChat(record, retryID);
    onPending();

    // No body is built and the cloud is not called on this path, so the row gets no passages.
    if (catchUp && nothingNew) {
        record.state = MeetingChat::State::answered;
        record.answer = nothingNewAnswer;
    } else {
        // `record` is changed here too: the passages cited by earlier answers are put into its
        // list, and the numbering in `converse` goes on from there.
        ChatRequestWire body =
            Chat::firstBody(whole->meeting, whole->notes, turns, thread, record, platform::Date::now());
        converse(record, std::move(body), stop);
    }

    try {
        store_.updateChat(record);
    } catch (const std::exception&) {
        throw SaveError(std::move(record));
    }
}

void ChatRunner::converse(MeetingChat& record, ChatRequestWire body, std::stop_token stop) const {
    const bool catchUp = record.kind == MeetingChat::Kind::catchUp;
    const std::optional<std::int64_t> sinceMs = catchUp ? record.sinceMs : std::nullopt;
    // Failure is set in advance, so each early return below leaves the row failed; only the branch
    // that receives an answer overrides it.
    record.state = MeetingChat::State::failed;
    while (true) {
        std::optional<AskReply> reply;
        try {
            // Fitted anew each round, since the passages added by the last round make the body
            // longer. A body that cannot be fitted fails the request just as a failed call does.
            body = Chat::fit(std::move(body), sinceMs);
            reply = cloud_.chat(body, stop);
        } catch (const std::exception&) {
            return;
        }
        if (const AskReply::Answer* answer = reply->answer()) {
            // Normalising has to come before `keepCitedPassages`, which looks for one marker per
            // passage.
            record.answer = Chat::normalizeCitationMarkup(answer->text);
            record.state = MeetingChat::State::answered;
            keepCitedPassages(record);
            return;
        }
        // A catch-up gets a single round: a reply asking for searches fails it at once.
        if (catchUp || body.round == lastChatRound) {
            return;
        }
        AskRoundWire round;
        for (const AskSearch& search : reply->searches()->searches) {
            round.queries.push_back(search.query);
        }
        for (Ask::Passage& passage :
             Ask::retrieve(reply->searches()->searches, store_, true, std::optional(record.meetingID))) {
            // Numbers run on over the whole request: with two passages from the thread, the first
            // one found is P3. The row and the wire get the same number, which is how a marker in
            // the answer finds its passage later.
            const std::int64_t number = static_cast<std::int64_t>(record.passages.size()) + 1;
            // The title and place are copied here before the wire passage below moves them out;
            // the other order would store emptied strings.
            record.passages.push_back(
                ChatPassage{number, passage.meetingID, passage.meetingTitle, passage.at, passage.startMs});
            round.passages.push_back(AskPassageWire{"P" + std::to_string(number),
                                                    std::move(passage.meetingTitle), std::move(passage.date),
                                                    std::move(passage.at), std::move(passage.text)});
        }
        // Earlier rounds stay in the body, so the service is sent every query and passage so far
        // with each new round.
        body.searches.push_back(std::move(round));
        body.round += 1;
    }
}

} // namespace tamsel
