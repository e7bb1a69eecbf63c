/*
 * Prepares chat answers for display and reads citation links back. An answer is first split by
 * lines(), and answerText() then turns a line into plain runs and citation chips. A chip carries
 * its position in the citation list, the same number citationLink() writes and citationIndex()
 * checks, so all of them must be given the same list in the same order. The remaining functions
 * derive a row's title, range line and retry offer from its fields. Nothing here keeps state
 * between calls except the compiled patterns.
 */
#include "TamselVoice/State/Chat/ChatAnswer.h"

#include <algorithm>
#include <charconv>

#include "Core/Cloud/ChatCitationMarkup.h"
#include "Core/Transcription/Transcript.h"
#include "Platform/Text/RegularExpression.h"
#include "Platform/Text/Trimming.h"

namespace tamsel::app {
namespace {

constexpr std::string_view citationLinkPrefix = "tamsel-chat://citation/";
constexpr std::string_view noBreakSpace = "\u00A0";

// Built on the first call and reused. The pattern allows no bracket inside a marker, so "[[a]]"
// matches only the inner "[a]".
const platform::RegularExpression& answerMarker() {
    static const platform::RegularExpression pattern(R"(\[([^\[\]]+)\])");
    return pattern;
}

const platform::RegularExpression& answerSpacesBeforeMark() {
    static const platform::RegularExpression pattern(R"([ \t]+([.,!?;:]))");
    return pattern;
}

const platform::RegularExpression& answerSpaceRun() {
    static const platform::RegularExpression pattern(R"([ \t]+)");
    return pattern;
}

// Gives the position of the first citation with this marker, so duplicates resolve to the earliest
// one.
std::optional<std::size_t> citationOf(std::string_view marker, const std::vector<ChatCitation>& citations) {
    const auto found = std::ranges::find_if(
        citations, [marker](const ChatCitation& citation) { return citation.marker == marker; });
    if (found == citations.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - citations.begin());
}

std::string_view markerText(const platform::RegexMatch& match) {
    return match.groups.empty() || !match.groups[0] ? std::string_view() : *match.groups[0];
}

} // namespace

std::vector<ChatAnswer::Run> ChatAnswer::answerText(std::string_view line,
                                                    const std::vector<ChatCitation>& citations) {
    const std::string normalized = Chat::normalizeCitationMarkup(line);
    // Markers without a citation are replaced before the spaces are tidied, so the gap a removed
    // marker leaves closes too: "Done  ." becomes "Done.". Known markers stay in the text for the
    // second pass below.
    std::string tidied = answerMarker().replacingMatches(normalized, [&](const platform::RegexMatch& match) {
        return citationOf(markerText(match), citations) ? std::string(match.matched)
                                                        : Chat::displayText(match.matched);
    });
    tidied = answerSpacesBeforeMark().replacingMatches(
        tidied, [](const platform::RegexMatch& match) { return std::string(*match.groups[0]); });
    tidied = answerSpaceRun().replacingMatches(tidied, [](const platform::RegexMatch&) { return " "; });
    // The text is final from here on: the match positions used below are offsets into it.
    const std::string text(platform::trimmingWhitespace(tidied));

    std::vector<Run> runs;
    std::size_t position = 0;
    for (const platform::RegexMatch& match : answerMarker().matches(text)) {
        std::string before = text.substr(position, match.begin - position);
        const std::optional<std::size_t> index = citationOf(markerText(match), citations);
        if (index) {
            // The no-break space takes more bytes than the space it replaces. That is harmless, as
            // only the copy in `before` grows and the offsets refer to `text`.
            if (!before.empty() && before.back() == ' ') {
                before.replace(before.size() - 1, 1, noBreakSpace);
            }
            runs.push_back({std::move(before), std::nullopt});
            runs.push_back({citations[*index].label(), index});
            // For "[a][b]" this puts a space between the chips. With "[a] [b]" the space is
            // already there and becomes the no-break space before the second chip.
            if (match.end < text.size() && text[match.end] == '[') {
                runs.push_back({" ", std::nullopt});
            }
        } else {
            runs.push_back({std::move(before) + Chat::displayText(match.matched), std::nullopt});
        }
        position = match.end;
    }
    // The rest after the last marker, or the whole text when there was none.
    runs.push_back({text.substr(position), std::nullopt});
    // Empty plain runs add nothing to the text.
    std::erase_if(runs, [](const Run& run) { return !run.citation && run.text.empty(); });
    return runs;
}

std::vector<ChatAnswer::Line> ChatAnswer::lines(std::string_view answer) {
    std::vector<Line> result;
    std::size_t start = 0;
    // After the last piece `start` is one past the size, which ends the loop. An empty answer runs
    // it once and gives no lines.
    while (start <= answer.size()) {
        const std::size_t stop = std::min(answer.find('\n', start), answer.size());
        const std::string_view piece = answer.substr(start, stop - start);
        start = stop + 1;
        if (piece.empty()) {
            continue;
        }
        const std::string_view trimmed = platform::trimmingSpacesAndTabs(piece);
        // Tested after trimming, so an indented bullet counts as a plain one and its depth is
        // lost.
        if (trimmed.starts_with("- ") || trimmed.starts_with("* ")) {
            result.push_back({true, std::string(trimmed.substr(2))});
        } else {
            result.push_back({false, std::string(trimmed)});
        }
    }
    return result;
}

std::string ChatAnswer::citationLink(std::size_t index) {
    return std::string(citationLinkPrefix) + std::to_string(index);
}

std::optional<std::size_t> ChatAnswer::citationIndex(std::string_view url, std::size_t count) {
    // The scheme, then "//" and the host, then the path; its last component is the number.
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || url.substr(0, colon) != "tamsel-chat") {
        return std::nullopt;
    }
    std::string_view rest = url.substr(colon + 1);
    if (!rest.starts_with("//")) {
        return std::nullopt;
    }
    rest.remove_prefix(2);
    // Cuts off a query or fragment, so "citation/1?x" still names 1.
    rest = rest.substr(0, rest.find_first_of("?#"));
    const std::size_t slash = rest.find('/');
    if (rest.substr(0, slash) != "citation" || slash == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view number = rest.substr(rest.rfind('/') + 1);
    // std::from_chars takes a minus sign but no plus, so a plus is removed first.
    if (number.starts_with('+')) {
        number.remove_prefix(1);
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // The end check turns down trailing characters such as "2x", and the error check a number too
    // large for the type. The sign is tested before the cast to unsigned.
    if (number.empty() || error != std::errc() || end != number.data() + number.size() || value < 0 ||
        static_cast<unsigned long long>(value) >= count) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(value);
}

std::string ChatAnswer::title(const MeetingChat& row) {
    return row.kind == MeetingChat::Kind::catchUp ? "Catch me up" : row.question;
}

std::optional<std::string> ChatAnswer::rangeLine(const MeetingChat& row) {
    if (row.kind != MeetingChat::Kind::catchUp) {
        return std::nullopt;
    }
    if (!row.sinceMs || *row.sinceMs == 0) {
        return "Since the start";
    }
    return "Since " + Transcript::mmss(*row.sinceMs);
}

// Without an unsaved ID the comparison is true for every row, so each failed row makes the offer.
bool ChatAnswer::offersTryAgain(const MeetingChat& row, const std::optional<platform::UUID>& unsavedID) {
    return row.state == MeetingChat::State::failed && row.id != unsavedID;
}

} // namespace tamsel::app
