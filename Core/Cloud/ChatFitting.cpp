/*
 * Brings a chat body within the service's limits, first field by field and then as a whole. `fit`
 * measures the content once with `contentLength` and from then on keeps `over`, the units still
 * too many, up to date as it cuts. Each later stage runs only while `over` is above 0, so the
 * enhanced notes are touched only when dropping turns was not enough, and the thread only after
 * that. Trimming a body that is already fitted is normal, since the runner passes it through again
 * each round.
 */
#include "Core/Cloud/ChatFitting.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "Platform/Foundation/Ascii.h"
#include "Platform/Text/RegularExpression.h"
#include "Platform/Text/Utf16.h"

namespace tamsel {

namespace {

const platform::RegularExpression& fittingTimeLabel() {
    static const platform::RegularExpression pattern(R"(\d{1,3}:\d{2})");
    return pattern;
}

std::int64_t unitsOf(std::string_view text) {
    return static_cast<std::int64_t>(platform::utf16Length(text));
}

// The limit is in UTF-16 units while `resize` takes bytes, so the byte size of the kept prefix is
// used.
void keepPrefix(std::string& text, std::size_t limit) {
    const std::size_t kept = platform::utf16Prefix(text, limit).size();
    text.resize(kept);
}

void keepSuffix(std::string& text, std::size_t limit) {
    const std::size_t kept = platform::utf16Suffix(text, limit).size();
    text.erase(0, text.size() - kept);
}

// Drops all but the last `count` elements.
template <typename Element> void keepLast(std::vector<Element>& elements, std::size_t count) {
    if (elements.size() > count) {
        elements.erase(elements.begin(), elements.end() - static_cast<std::ptrdiff_t>(count));
    }
}

// A valid label read back as milliseconds; absent when its digits are not ASCII.
std::optional<std::int64_t> millisecondsOfLabel(std::string_view label) {
    const std::size_t colon = label.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> minutes = platform::decimalInteger(label.substr(0, colon));
    const std::optional<std::int64_t> seconds = platform::decimalInteger(label.substr(colon + 1));
    if (!minutes || !seconds) {
        return std::nullopt;
    }
    return (*minutes * 60 + *seconds) * 1000;
}

} // namespace

Chat::FitError::FitError(Case errorCase)
    : Error("The chat request is too large to send."), case_(errorCase) {}

Chat::FitError Chat::FitError::oversized() {
    return FitError(Case::oversized);
}

// Whatever `fit` subtracts from its excess has to be counted here in the same units, or its
// running figure would drift from the real length.
std::int64_t Chat::contentLength(const ChatRequestWire& body) {
    std::int64_t length = unitsOf(body.notes);
    if (body.enhanced) {
        length += unitsOf(*body.enhanced);
    }
    for (const ChatRequestWire::Turn& turn : body.transcript) {
        length += unitsOf(turn.text);
    }
    for (const ChatRequestWire::Exchange& exchange : body.thread) {
        length += unitsOf(exchange.question) + unitsOf(exchange.answer);
    }
    for (const AskRoundWire& round : body.searches) {
        for (const AskPassageWire& passage : round.passages) {
            length += unitsOf(passage.text);
        }
    }
    return length;
}

ChatRequestWire Chat::fit(ChatRequestWire body, std::optional<std::int64_t> sinceMs) {
    keepPrefix(body.meeting.title, titleLimit);
    if (body.meeting.attendees.size() > attendeeCountLimit) {
        body.meeting.attendees.resize(attendeeCountLimit);
    }
    for (std::string& attendee : body.meeting.attendees) {
        keepPrefix(attendee, attendeeLimit);
    }
    keepPrefix(body.notes, notesLimit);
    if (body.enhanced) {
        keepPrefix(*body.enhanced, notesLimit);
    }

    // A label such as "1000:00" has too many minute digits and its turn is removed. This comes
    // before the count limit, so such turns do not take the place of usable ones.
    std::erase_if(body.transcript, [](const ChatRequestWire::Turn& turn) {
        return !fittingTimeLabel().matchesWhole(turn.at);
    });
    keepLast(body.transcript, turnCountLimit);
    for (ChatRequestWire::Turn& turn : body.transcript) {
        keepPrefix(turn.speaker, speakerLimit);
        // A long turn keeps its end, whereas notes, questions and answers keep their beginning.
        keepSuffix(turn.text, turnTextLimit);
    }

    keepLast(body.thread, exchangeCountLimit);
    for (ChatRequestWire::Exchange& exchange : body.thread) {
        keepPrefix(exchange.question, exchangeQuestionLimit);
        keepPrefix(exchange.answer, exchangeAnswerLimit);
    }

    if (body.request.question) {
        keepPrefix(*body.request.question, requestQuestionLimit);
    }
    if (body.request.since && !fittingTimeLabel().matchesWhole(*body.request.since)) {
        body.request.since = latestTimeLabel;
    }

    std::int64_t over = contentLength(body) - contentLimit;
    // The exact start passed by the caller wins over the one read from the label. For a question
    // neither is present, so nothing is protected and every turn may be dropped.
    std::optional<std::int64_t> protectedAfter = sinceMs;
    if (!protectedAfter && body.request.since) {
        protectedAfter = millisecondsOfLabel(*body.request.since);
    }

    std::size_t droppedTurns = 0;
    while (over > 0 && droppedTurns < body.transcript.size()) {
        const ChatRequestWire::Turn& first = body.transcript[droppedTurns];
        // Dropping stops at the first protected turn, even if later ones end earlier. A turn
        // ending exactly at the point may still go.
        if (protectedAfter && first.endMs > *protectedAfter) {
            break;
        }
        // Turns are only counted here and erased together afterwards. With 500 units too many and
        // first turns of 300 and 250, both go and `over` ends at -50.
        over -= unitsOf(first.text);
        ++droppedTurns;
    }
    body.transcript.erase(body.transcript.begin(),
                          body.transcript.begin() + static_cast<std::ptrdiff_t>(droppedTurns));

    if (over > 0 && body.enhanced) {
        const std::int64_t length = unitsOf(*body.enhanced);
        // With 60000 units and 2000 too many, 58000 are kept; an excess larger than the notes
        // empties them.
        keepPrefix(*body.enhanced, static_cast<std::size_t>(std::max<std::int64_t>(length - over, 0)));
        // The length is measured again because a cut that would split a character keeps slightly
        // less than asked for.
        over -= length - unitsOf(*body.enhanced);
    }

    std::size_t droppedExchanges = 0;
    while (over > 0) {
        // The turns and enhanced notes have given what they could and no exchange is left, so what
        // remains is content that is not cut any further.
        if (droppedExchanges == body.thread.size()) {
            throw FitError::oversized();
        }
        const ChatRequestWire::Exchange& oldest = body.thread[droppedExchanges];
        over -= unitsOf(oldest.question) + unitsOf(oldest.answer);
        ++droppedExchanges;
    }
    body.thread.erase(body.thread.begin(),
                      body.thread.begin() + static_cast<std::ptrdiff_t>(droppedExchanges));
    return body;
}

} // namespace tamsel
