/*
 * Builds the first body of a chat request from the meeting, its notes, its turns and the earlier
 * thread. Each stored answer numbers its own passages, so `threadContext` rewrites them all into
 * one numbering, shared with the new row through the `passages` list it appends to. `firstBody`
 * passes the new row's own list for this, which makes the passages of earlier answers citable in
 * the new one. Apart from the limit on thread rows, nothing is cut here; lengths are left to
 * `Chat::fit`.
 */
#include "Core/Cloud/ChatContext.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "Core/Cloud/ChatCitationMarkup.h"
#include "Core/Model/Ask.h"
#include "Core/Model/TimeLabel.h"
#include "Platform/Foundation/Ascii.h"
#include "Platform/Text/RegularExpression.h"

namespace tamsel {

namespace {

constexpr std::size_t threadRowLimit = 10;
constexpr const char* catchUpQuestion = "Catch me up";

const platform::RegularExpression& contextPassageMarker() {
    static const platform::RegularExpression pattern(R"(\[P(\d+)\])");
    return pattern;
}

// The row's passage numbers mapped to numbers in `passages`, appending the passages not there yet.
std::map<std::int64_t, std::int64_t> renumberedPassages(const MeetingChat& row,
                                                        std::vector<ChatPassage>& passages) {
    std::map<std::int64_t, std::int64_t> numbers;
    for (const ChatPassage& passage : row.passages) {
        // The same place in the same meeting counts as one passage, whatever number each row gave
        // it. If an earlier row put two passages in the list and this row's P1 is the second of
        // them, 1 maps to 2; a passage not yet known becomes 3.
        auto same = std::find_if(passages.begin(), passages.end(), [&](const ChatPassage& known) {
            return known.meetingID == passage.meetingID && known.at == passage.at;
        });
        if (same != passages.end()) {
            numbers[passage.number] = same->number;
        } else {
            ChatPassage copy = passage;
            // Numbering by length gives unique numbers only while the list is numbered 1 to n
            // without gaps, as it is when it starts empty and grows here.
            copy.number = static_cast<std::int64_t>(passages.size()) + 1;
            numbers[passage.number] = copy.number;
            passages.push_back(std::move(copy));
        }
    }
    return numbers;
}

} // namespace

std::vector<ChatRequestWire::Exchange> Chat::threadContext(const std::vector<MeetingChat>& thread,
                                                           std::vector<ChatPassage>& passages) {
    // Pointers into `thread`, which stays unchanged for the whole call, so no row is copied.
    std::vector<const MeetingChat*> answered;
    for (const MeetingChat& row : thread) {
        if (row.state == MeetingChat::State::answered) {
            answered.push_back(&row);
        }
    }
    // Cut before the renumbering, so passages cited only by older rows do not enter the list.
    if (answered.size() > threadRowLimit) {
        answered.erase(answered.begin(), answered.end() - static_cast<std::ptrdiff_t>(threadRowLimit));
    }

    std::vector<ChatRequestWire::Exchange> exchanges;
    for (const MeetingChat* row : answered) {
        const std::map<std::int64_t, std::int64_t> numbers = renumberedPassages(*row, passages);
        // Normalised first so that each passage has a marker of its own. All markers are replaced
        // in one pass over the old text, so with 1 mapped to 2 and 2 mapped to 3, a rewritten
        // "[P2]" is not changed again to "[P3]".
        const std::string answer = contextPassageMarker().replacingMatches(
            normalizeCitationMarkup(row->answer.value_or("")), [&](const platform::RegexMatch& marker) {
                const std::optional<std::int64_t> number = platform::decimalInteger(*marker.groups.at(0));
                // Digits that give no number are treated like a number without a passage: the
                // marker is deleted, so no marker points at another row's passage.
                auto mapped = number ? numbers.find(*number) : numbers.end();
                return mapped == numbers.end() ? std::string() : "[P" + std::to_string(mapped->second) + "]";
            });
        exchanges.push_back(ChatRequestWire::Exchange{
            row->kind == MeetingChat::Kind::catchUp ? std::string(catchUpQuestion) : row->question, answer});
    }
    return exchanges;
}

ChatRequestWire Chat::firstBody(const Meeting& meeting, const MeetingNotes& notes,
                                const std::vector<TranscriptTurn>& turns,
                                const std::vector<MeetingChat>& thread, MeetingChat& record,
                                const platform::Date& now) {
    ChatRequestWire body;
    body.now = Ask::todayString(now);
    body.meeting =
        ChatRequestWire::MeetingWire{meeting.title, Ask::todayString(meeting.startedAt),
                                     meeting.state == Meeting::State::recording, meeting.attendees};
    body.notes = notes.userNotes;
    // Without a finished enhancement the previous markdown is sent in its place.
    if (const MeetingNotes::Enhancement::Done* done = notes.enhancement.done()) {
        body.enhanced = done->markdown;
    } else {
        body.enhanced = notes.previousMarkdown;
    }
    body.transcript.reserve(turns.size());
    for (const TranscriptTurn& turn : turns) {
        // `endMs` goes along for `Chat::fit`, which needs it to tell which turns may be dropped.
        body.transcript.push_back(
            ChatRequestWire::Turn{turn.label(), timeLabel(turn.startMs), turn.text, turn.endMs});
    }
    // The row's list must be filled before the first search round, whose passages are numbered on
    // from its length.
    body.thread = threadContext(thread, record.passages);
    body.request.kind = std::string(record.kind.rawValue());
    // Exactly one of `since` and `question` is set, depending on the kind.
    if (record.kind == MeetingChat::Kind::catchUp) {
        body.request.since = timeLabel(record.sinceMs.value_or(0));
    } else {
        body.request.question = record.question;
    }
    body.round = 1;
    return body;
}

} // namespace tamsel
