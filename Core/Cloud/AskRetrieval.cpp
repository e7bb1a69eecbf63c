/*
 * Turns searches into a short ranked list of meeting passages. For each search, `retrieve` derives
 * keywords, asks the store for candidate meetings, reads them whole and hands each to `passages`,
 * which groups the transcript into windows and scores windows and notes against the keywords.
 * Results of all searches are then merged by meeting and position, sorted by score and cut to the
 * limit. Store exceptions become empty lists on the way, so a failing search adds nothing while
 * the others still count.
 */
#include "Core/Cloud/AskRetrieval.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <unordered_map>

#include "Core/Store/Store.h"
#include "Platform/Foundation/Ascii.h"
#include "Platform/Foundation/ByteLanes.h"
#include "Platform/Foundation/LittleEndian.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Graphemes.h"

namespace tamsel {

namespace {

constexpr std::int64_t windowSpanMs = 90'000;
constexpr std::size_t windowWordLimit = 250;
constexpr std::size_t transcriptPassagesPerMeeting = 2;
// Also the position half of the merge key in `retrieve`, so a meeting's notes merge only with its
// notes.
constexpr std::string_view notesPosition = "notes";

// The words of ASCII text, eight bytes at a time: a word starts at each byte that is not white space
// after one that is, or at the start. Every turn of a candidate meeting is counted.
std::size_t asciiWordCount(std::string_view text) {
    std::size_t count = 0;
    // The start of the text counts as following white space, so a word at the first byte is
    // counted.
    bool afterSpace = true;
    std::size_t at = 0;
    for (; text.size() - at >= 8; at += 8) {
        // White space: a space, or from tab to carriage return.
        const std::uint64_t chunk = platform::littleEndianUInt64(text, at);
        // Only the high bit of each byte matters here: it is set where that byte is white space.
        const std::uint64_t space =
            platform::bytesEqualTo(chunk, ' ') |
            (platform::bytesAtLeast(chunk, '\t') & ~platform::bytesAtLeast(chunk, '\r' + 1));
        // The first character sits in the lowest byte, so shifting by 8 hands each flag to the
        // following character, and the freed lowest byte takes the flag carried from the previous
        // chunk. In "ab cd ef" at the start of a text, the spaces at 2 and 5 flag bytes 3 and 6,
        // and the carry flags byte 0: three words.
        const std::uint64_t spaceBefore = (space << 8) | (afterSpace ? 0x80 : 0);
        count += static_cast<std::size_t>(std::popcount(~space & platform::byteHighBits & spaceBefore));
        // The top byte is the chunk's last character; without this carry, a word spanning two
        // chunks would count twice.
        afterSpace = (space >> 63) != 0;
    }
    // The last bytes, at most seven, go one by one with the same carried state.
    for (; at < text.size(); ++at) {
        const bool space = platform::isASCIIWhitespace(text[at]);
        count += !space && afterSpace ? 1 : 0;
        afterSpace = space;
    }
    return count;
}

std::size_t wordCount(std::string_view text) {
    if (platform::isASCII(text)) {
        return asciiWordCount(text);
    }
    std::size_t count = 0;
    bool inWord = false;
    // Text with any non-ASCII byte is walked by scalar, since a white space character may take
    // several bytes.
    for (char32_t scalar : platform::codePoints(text)) {
        const bool space = platform::isWhitespace(scalar);
        if (!space && !inWord) {
            ++count;
        }
        inWord = !space;
    }
    return count;
}

// The clusters are consecutive slices of the text, so the first `count` of them are the bytes up to the
// end of the last: the walk stops there, however long the text goes on. An ASCII character followed by
// another (but CR before LF) is a cluster of its own, so a transcript's plain stretches are counted byte
// by byte, and the segmenter takes over where a character may join the next.
std::string firstCharacters(std::string_view text, std::size_t count) {
    const auto ascii = [](char byte) { return static_cast<unsigned char>(byte) < 0x80; };
    std::size_t seen = 0;
    std::size_t at = 0;
    // Stops one short of a non-ASCII byte, which may be a combining mark: for "cafe" plus a
    // combining acute it counts c, a and f and leaves the "e" to the segmenter. The text's last
    // byte is left to it as well.
    while (seen < count && at + 1 < text.size() && ascii(text[at]) && ascii(text[at + 1]) &&
           !(text[at] == '\r' && text[at + 1] == '\n')) {
        ++at;
        ++seen;
    }
    // Stays the full length when the text has no more than `count` characters.
    std::size_t cut = text.size();
    if (seen == count) {
        cut = at;
    } else {
        platform::visitGraphemes(text.substr(at), [&](std::size_t begin, std::size_t) {
            // This cluster is the first one too many, so the cut falls at its start; `begin` is
            // relative to `at`.
            if (seen == count) {
                cut = at + begin;
                return false;
            }
            ++seen;
            return true;
        });
    }
    return std::string(text.substr(0, cut));
}

struct ScoredWindow {
    Ask::Window window;
    std::int64_t score = 0;
};

// The score is passed apart from the window because the title fallback in `passages` gives a
// window the title's score instead of its own.
Ask::Passage passageOf(const Meeting& meeting, const std::string& date, const Ask::Window& window,
                       std::int64_t score) {
    return Ask::Passage{meeting.id,     meeting.title,
                        date,           Transcript::mmss(window.startMs),
                        window.startMs, firstCharacters(window.text, Ask::maximumPassageCharacters),
                        score};
}

Ask::Passage notesPassage(const Meeting& meeting, const std::string& date, const std::string& markdown,
                          std::int64_t score) {
    return Ask::Passage{meeting.id,   meeting.title,
                        date,         std::string(notesPosition),
                        std::nullopt, firstCharacters(markdown, Ask::maximumPassageCharacters),
                        score};
}

// Store failures count as no meetings: retrieval never fails.
std::vector<platform::UUID> candidateMeetings(const Store& store, const std::string& query,
                                              const std::optional<platform::Date>& after,
                                              const std::optional<platform::Date>& before,
                                              const std::optional<std::string>& title) {
    try {
        return store.askMeetingIDs(query, after, before, title);
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<Store::WholeMeeting> readMeetings(const Store& store,
                                              const std::vector<platform::UUID>& meetingIDs) {
    try {
        return store.wholeMeetings(meetingIDs);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

std::vector<Ask::Window> Ask::windows(const std::vector<TranscriptTurn>& turns) {
    std::vector<Window> result;
    Window current;
    std::size_t currentWords = 0;
    for (const TranscriptTurn& turn : turns) {
        // Only spoken words count towards the limit, not the speaker labels added below.
        std::size_t words = wordCount(turn.text);
        // Checked before the turn is added, so a window is closed rather than overfilled: 200
        // words plus 60 starts a new one, while 200 plus 50 still fits. Likewise a turn exactly
        // 90,000 ms after the window's start stays in. The test for empty text lets a single
        // overlong turn form its own window.
        if (!current.text.empty() &&
            (turn.startMs - current.startMs > windowSpanMs || currentWords + words > windowWordLimit)) {
            result.push_back(std::move(current));
            // A moved-from window has no dependable content, and its text is tested for emptiness
            // right after.
            current = Window{};
            currentWords = 0;
        }
        if (current.text.empty()) {
            current.startMs = turn.startMs;
        } else {
            current.text += '\n';
        }
        current.text += turn.label();
        current.text += ": ";
        current.text += turn.text;
        currentWords += words;
    }
    if (!current.text.empty()) {
        result.push_back(std::move(current));
    }
    return result;
}

std::vector<Ask::Passage> Ask::passages(const Meeting& meeting, const std::vector<Segment>& segments,
                                        const std::vector<SpeakerTurn>& speakerTurns,
                                        const MeetingNotes& notes, const std::vector<std::string>& keywords) {
    const std::string date = todayString(meeting.startedAt);
    const std::vector<Window> all = windows(Transcript::turns(segments, {}, speakerTurns));

    std::vector<ScoredWindow> scored;
    for (const Window& window : all) {
        if (std::int64_t windowScore = score(window.text, keywords); windowScore > 0) {
            scored.push_back(ScoredWindow{window, windowScore});
        }
    }
    // Stable, so windows with equal scores stay in transcript order and the earlier ones are
    // taken.
    std::stable_sort(scored.begin(), scored.end(), [](const ScoredWindow& first, const ScoredWindow& second) {
        return first.score > second.score;
    });

    std::vector<Passage> result;
    for (std::size_t index = 0; index < std::min(scored.size(), transcriptPassagesPerMeeting); ++index) {
        result.push_back(passageOf(meeting, date, scored[index].window, scored[index].score));
    }
    // Notes come on top of the two windows, so one meeting can give three passages.
    const std::optional<std::string> currentNotes = notes.currentMarkdown();
    if (currentNotes) {
        if (std::int64_t notesScore = score(*currentNotes, keywords); notesScore >= 1) {
            result.push_back(notesPassage(meeting, date, *currentNotes, notesScore));
        }
    }
    // The title and attendees are consulted only when neither transcript nor notes matched.
    if (!result.empty()) {
        return result;
    }

    // Joined with spaces into one text, so that neighbouring names do not run together and hits in
    // the title and the attendees add to one score.
    std::string titleAndAttendees = meeting.title;
    titleAndAttendees += ' ';
    for (std::size_t index = 0; index < meeting.attendees.size(); ++index) {
        titleAndAttendees += (index > 0 ? " " : "") + meeting.attendees[index];
    }
    const std::int64_t titleScore = score(titleAndAttendees, keywords);
    if (titleScore < 1) {
        return {};
    }
    // The words matched the title, not the content, so the passage is a general one: the notes if
    // there are any, else the opening window. A meeting with neither gives nothing.
    if (currentNotes) {
        return {notesPassage(meeting, date, *currentNotes, titleScore)};
    }
    if (!all.empty()) {
        return {passageOf(meeting, date, all.front(), titleScore)};
    }
    return {};
}

std::vector<Ask::Passage> Ask::retrieve(const std::vector<AskSearch>& searches, const Store& store,
                                        bool retryBare, const std::optional<platform::UUID>& excluding) {
    std::vector<Passage> collected;
    for (const AskSearch& search : searches) {
        const std::vector<std::string> searchKeywords = keywords(search.query);
        // A query without keywords has nothing to look up or score by.
        if (searchKeywords.empty()) {
            continue;
        }
        const std::string query = ftsQuery(searchKeywords);
        const std::optional<platform::Date> after =
            search.after ? startOfLocalDay(*search.after) : std::nullopt;
        // The `before` day is itself included, so the bound is the start of the day after it.
        const std::optional<platform::Date> before =
            search.before ? startOfLocalDayAfter(*search.before) : std::nullopt;

        std::vector<platform::UUID> meetingIDs = candidateMeetings(store, query, after, before, search.title);
        // Looks at the resolved bounds, so a day string that gave no date is no filter, nor is an
        // empty title. Without filters, the retry would only repeat the same query.
        const bool filtered = after || before || (search.title && !search.title->empty());
        if (retryBare && meetingIDs.empty() && filtered) {
            meetingIDs = candidateMeetings(store, query, std::nullopt, std::nullopt, std::nullopt);
        }
        // Comes after the retry decision: a filtered search that found only the excluded meeting
        // is not widened.
        if (excluding) {
            std::erase(meetingIDs, *excluding);
        }
        // One read for all of them, each query compiled once.
        for (const Store::WholeMeeting& whole : readMeetings(store, meetingIDs)) {
            std::vector<Passage> found =
                passages(whole.meeting, whole.segments, whole.speakerTurns, whole.notes, searchKeywords);
            collected.insert(collected.end(), std::make_move_iterator(found.begin()),
                             std::make_move_iterator(found.end()));
        }
    }

    // One passage per meeting and position, the better scored one when found twice.
    std::vector<Passage> merged;
    // Maps each key to its place in `merged`, which only grows during the loop, so the places stay
    // valid.
    std::unordered_map<std::string, std::size_t> indexByKey;
    for (Passage& passage : collected) {
        std::string key = passage.meetingID.uuidString() + ":" + passage.at;
        // The size before the push is the place the new passage will take. If a meeting's notes
        // turn up with score 2 and then 5, the second replaces the first in its place; on equal
        // scores the earlier one stays.
        auto [found, inserted] = indexByKey.try_emplace(std::move(key), merged.size());
        if (inserted) {
            merged.push_back(std::move(passage));
        } else if (passage.score > merged[found->second].score) {
            merged[found->second] = std::move(passage);
        }
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const Passage& first, const Passage& second) { return first.score > second.score; });
    // Cut only after sorting, so the lowest scores are the ones dropped.
    if (merged.size() > maximumPassages) {
        merged.resize(maximumPassages);
    }
    return merged;
}

} // namespace tamsel
