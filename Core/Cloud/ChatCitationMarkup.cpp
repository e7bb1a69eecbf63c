/*
 * Turns the citation markers in an answer into a uniform form, into resolved citations, or into
 * nothing for display. `citations` and `displayText` both normalise first, so they see one key per
 * bracket pair whatever the text held. `recognized` decides by form alone what a key is; whether
 * it points at something is settled only in `citations`, against the meeting, turns and passages.
 * The patterns are built once, on first use, and shared by later calls.
 */
#include "Core/Cloud/ChatCitationMarkup.h"

#include <cstdint>
#include <optional>
#include <unordered_set>

#include "Core/Cloud/AskCitationMarkup.h"
#include "Core/Model/TimeLabel.h"
#include "Platform/Foundation/Ascii.h"
#include "Platform/Text/RegularExpression.h"
#include "Platform/Text/Trimming.h"

namespace tamsel {

namespace {

// Brackets are excluded inside the group, so of "[see [notes]]" only "[notes]" matches. Empty
// brackets match as well and are put back unchanged by the caller.
const platform::RegularExpression& chatBracketGroup() {
    static const platform::RegularExpression pattern(R"(\[[^\[\]]*\])");
    return pattern;
}

const platform::RegularExpression& chatMarker() {
    static const platform::RegularExpression pattern(R"(\[([^\[\]]+)\])");
    return pattern;
}

// This and the time label pattern have no anchors; `recognized` matches them against the whole
// key, so "P12x" is refused.
const platform::RegularExpression& chatPassageKey() {
    static const platform::RegularExpression pattern(R"(P\d+)");
    return pattern;
}

const platform::RegularExpression& chatTimeLabelKey() {
    static const platform::RegularExpression pattern(R"(\d{1,3}:\d{2})");
    return pattern;
}

// The mark is captured so that the replacement can put it back without the spaces before it.
const platform::RegularExpression& spacesBeforeMark() {
    static const platform::RegularExpression pattern(R"([ \t]+([.,!?;:]))");
    return pattern;
}

const platform::RegularExpression& spaceRun() {
    static const platform::RegularExpression pattern(R"([ \t]+)");
    return pattern;
}

bool recognized(std::string_view key) {
    return key == "notes" || key == "enhanced" || chatPassageKey().matchesWhole(key) ||
           chatTimeLabelKey().matchesWhole(key);
}

// The pieces are views into `content`, which must outlive them. For "12:34, notes" the first piece
// stops at 5, the one between comma and space is empty and skipped, and the last runs from 7 to
// 12; `start` then becomes 13 and the loop ends.
std::vector<std::string_view> chatKeysOf(std::string_view content) {
    std::vector<std::string_view> keys;
    std::size_t start = 0;
    while (start <= content.size()) {
        const std::size_t stop = std::min(content.find_first_of(", \t\n", start), content.size());
        if (stop > start) {
            keys.push_back(content.substr(start, stop - start));
        }
        start = stop + 1;
    }
    return keys;
}

} // namespace

std::string Chat::normalizeCitationMarkup(std::string_view text) {
    const std::string tidied = Ask::normalizeCitationMarkup(text);
    return chatBracketGroup().replacingMatches(tidied, [](const platform::RegexMatch& group) {
        const std::vector<std::string_view> keys =
            chatKeysOf(group.matched.substr(1, group.matched.size() - 2));
        if (keys.empty()) {
            return std::string(group.matched);
        }
        std::string markers;
        for (std::string_view key : keys) {
            // A single unknown piece leaves the whole group as written, so "[notes, see above]" is
            // not half converted.
            if (!recognized(key)) {
                return std::string(group.matched);
            }
            markers += "[";
            markers += key;
            markers += "]";
        }
        return markers;
    });
}

std::vector<ChatCitation> Chat::citations(std::string_view text, const Meeting& meeting,
                                          const std::vector<TranscriptTurn>& turns,
                                          const std::vector<ChatPassage>& passages) {
    const std::string normalized = normalizeCitationMarkup(text);
    std::vector<ChatCitation> result;
    std::unordered_set<std::string_view> cited;
    // Keys of any form are tried here, recognised or not; one that resolves to nothing simply
    // yields no citation.
    for (const platform::RegexMatch& marker : chatMarker().matches(normalized)) {
        const std::string_view key = *marker.groups.at(0);
        if (cited.contains(key)) {
            continue;
        }
        std::optional<ChatCitation> citation;
        if (key == "notes" || key == "enhanced") {
            citation =
                ChatCitation{std::string(key),
                             key == "notes" ? ChatCitation::Source::notes : ChatCitation::Source::enhanced,
                             meeting.id, meeting.title, std::nullopt};
        } else {
            for (const TranscriptTurn& turn : turns) {
                // Labels are compared as text, so when two turns show the same label the first one
                // in the list is cited.
                if (timeLabel(turn.startMs) == key) {
                    citation = ChatCitation{std::string(key), ChatCitation::Source::transcript, meeting.id,
                                            meeting.title, turn.startMs};
                    break;
                }
            }
        }
        // Passages are found by their stored number, not by position, because the list may have
        // gaps once uncited passages are removed.
        if (!citation && key.starts_with('P')) {
            // As a number reads anywhere: ASCII digits after at most one sign.
            if (const std::optional<std::int64_t> number = platform::decimalInteger(key.substr(1))) {
                for (const ChatPassage& passage : passages) {
                    if (passage.number == *number) {
                        citation = ChatCitation{std::string(key), ChatCitation::Source::passage,
                                                passage.meetingID, passage.title, passage.startMs};
                        break;
                    }
                }
            }
        }
        if (citation) {
            // The key is marked as cited only after it has resolved, which keeps the result to one
            // entry per key in order of first appearance.
            cited.insert(key);
            result.push_back(std::move(*citation));
        }
    }
    return result;
}

std::string Chat::displayText(std::string_view text) {
    const std::string normalized = normalizeCitationMarkup(text);
    const std::string unmarked =
        chatMarker().replacingMatches(normalized, [](const platform::RegexMatch& marker) {
            // Bracketed text that is not a key is part of the answer's wording and stays.
            return recognized(*marker.groups.at(0)) ? std::string() : std::string(marker.matched);
        });
    // Spacing is repaired after the markers are gone, since their removal causes it: "Agreed
    // [P1]." becomes "Agreed ." and then "Agreed.", while "a [notes] b" is left with two spaces
    // that the next step makes one.
    const std::string tightened = spacesBeforeMark().replacingMatches(
        unmarked, [](const platform::RegexMatch& match) { return std::string(*match.groups.at(0)); });
    const std::string single =
        spaceRun().replacingMatches(tightened, [](const platform::RegexMatch&) { return std::string(" "); });
    return std::string(platform::trimmingWhitespace(single));
}

} // namespace tamsel
