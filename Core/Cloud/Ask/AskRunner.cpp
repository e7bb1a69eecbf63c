/*
 * Drives one question through at most three requests to the cloud service, running the searches it
 * asks for in between. `run` keeps its state in locals: the answered rounds that go out with each
 * request, the flat list of sent passages, and the table from passage number to meeting.
 * `passages` fills that table while numbering results, and `citations` reads it to resolve the
 * final answer's markers.
 */
#include "Core/Cloud/Ask/AskRunner.h"

#include <exception>
#include <set>
#include <unordered_set>
#include <utility>

#include "Core/Cloud/AskCitationMarkup.h"
#include "Core/Cloud/AskRetrieval.h"
#include "Core/Cloud/Client/TamselAPI.h"
#include "Platform/Foundation/Ascii.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Text/RegularExpression.h"

namespace tamsel {

namespace {

constexpr std::int64_t lastAskRound = 3;

// Takes one key per bracket pair: "[P12]" captures "12", while "[P1, P2]" does not match until it
// has been split. The static keeps the pattern compiled once.
const platform::RegularExpression& askCitationMarker() {
    static const platform::RegularExpression pattern(R"(\[P(\d{1,3})\])");
    return pattern;
}

} // namespace

AskRun AskRunner::run(const std::string& question, const RoundCallback& onRound, std::stop_token stop) const {
    const std::string now = Ask::todayString(platform::Date::now());
    std::int64_t round = 1;
    std::vector<AskRoundWire> answered;
    std::vector<AskPassageWire> sent;
    CitedTable cited;
    // Captures by reference, so the result carries the round and passages as they stand when it is
    // called.
    const auto failed = [&] { return AskRun{AskOutcome::Failed{std::string(failureText)}, round, sent}; };

    onRound(round);
    while (true) {
        std::optional<AskReply> reply;
        try {
            reply = cloud_.ask(question, now, round, answered, stop);
        } catch (const std::exception&) {
            return failed();
        }
        if (const AskReply::Answer* answer = reply->answer()) {
            std::string text = Ask::normalizeCitationMarkup(answer->text);
            // Needs the normalized text, and must finish before the next line moves that text
            // away.
            std::vector<AskCitation> found = citations(text, cited);
            return AskRun{AskOutcome::Answer{std::move(text), std::move(found)}, round, sent};
        }
        const std::vector<AskSearch>& searches = reply->searches()->searches;
        // Searches asked for in the last round are not run, since no request is left to carry
        // their passages.
        if (round == lastAskRound) {
            return failed();
        }
        // The table holds numbers 1 to n without gaps, so with five entries the next passage is
        // P6.
        std::vector<AskPassageWire> found =
            passages(searches, static_cast<std::int64_t>(cited.size()) + 1, cited);
        // Copied here because `found` is moved into the round's record below.
        sent.insert(sent.end(), found.begin(), found.end());
        AskRoundWire record;
        for (const AskSearch& search : searches) {
            record.queries.push_back(search.query);
        }
        record.passages = std::move(found);
        answered.push_back(std::move(record));
        // `sent` covers both rounds: an empty first round still gets a second request, and
        // passages from either one lead on to the third.
        if (round == 2 && sent.empty()) {
            return AskRun{AskOutcome::NotFound{std::nullopt, dedupedQueries(answered)}, round, sent};
        }
        ++round;
        onRound(round);
    }
}

std::vector<AskPassageWire> AskRunner::passages(const std::vector<AskSearch>& searches, std::int64_t nextID,
                                                CitedTable& cited) const {
    std::vector<AskPassageWire> wire;
    std::int64_t number = nextID;
    for (Ask::Passage& passage : Ask::retrieve(searches, store_, true, std::nullopt)) {
        // Copies the title and position before they are moved into the wire passage.
        cited[number] = CitedPassage{passage.meetingID, passage.meetingTitle, passage.at, passage.startMs};
        wire.push_back(AskPassageWire{"P" + std::to_string(number), std::move(passage.meetingTitle),
                                      std::move(passage.date), std::move(passage.at),
                                      std::move(passage.text)});
        ++number;
    }
    return wire;
}

std::vector<AskCitation> AskRunner::citations(std::string_view answer, const CitedTable& cited) {
    std::vector<AskCitation> result;
    std::set<std::int64_t> made;
    for (const platform::RegexMatch& marker : askCitationMarker().matches(answer)) {
        // Digits of other scripts, which `\d` takes too, do not read.
        const std::optional<std::int64_t> number = platform::decimalInteger(*marker.groups.at(0));
        if (!number || made.contains(*number)) {
            continue;
        }
        auto passage = cited.find(*number);
        // A number that was never sent gets no citation; its marker stays in the text.
        if (passage == cited.end()) {
            continue;
        }
        made.insert(*number);
        result.push_back(AskCitation{*number, passage->second.meetingID, passage->second.title,
                                     passage->second.at, passage->second.startMs});
    }
    return result;
}

std::vector<std::string> AskRunner::dedupedQueries(const std::vector<AskRoundWire>& rounds) {
    std::vector<std::string> queries;
    std::unordered_set<std::string> seen;
    for (const AskRoundWire& round : rounds) {
        for (const std::string& query : round.queries) {
            if (seen.insert(query).second) {
                queries.push_back(query);
            }
        }
    }
    return queries;
}

} // namespace tamsel
