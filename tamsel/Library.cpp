/*
 * Turns the store's rows into the finished text that answers a request. The two lists format one
 * line or block per row, while getMeeting settles the range and the meeting and has markdown build
 * the document, which it returns whole or cut into pages. markdown reads the whole meeting when
 * there is no span, and otherwise lets meetingAround fetch a growing window around it. The
 * requests are const, yet two objects behind shared pointers change under them: the page cache,
 * guarded by its own mutex, and the remembered spellings, saved once a meeting is rendered.
 */
#include "tamsel/Library.h"

#include <algorithm>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "Core/Cloud/AskRetrieval.h"
#include "Core/Model/Ask.h"
#include "Core/Model/Vocabulary.h"
#include "Core/Transcription/SpeakerLookup.h"
#include "Core/Transcription/TranscriptWindow.h"
#include "Platform/Foundation/Ascii.h"
#include "Platform/Foundation/LocalDateText.h"
#include "Platform/Foundation/StandardDirectories.h"
#include "Platform/Text/HunspellSpellChecker.h"
#include "Platform/Text/RememberedSpellChecker.h"
#include "Platform/Text/SpellChecker.h"
#include "tamsel/MeetingStatus.h"

namespace tamsel::cli {

namespace {

// Keeps an out-of-range limit from reaching the store: 0 becomes 1 and 500 becomes 200, without an
// error.
std::int64_t clamped(std::int64_t limit) {
    return std::clamp(limit, Library::minimumLimit, Library::maximumLimit);
}

std::optional<platform::Date> startOf(const std::optional<std::string>& day) {
    return day ? Ask::startOfLocalDay(*day) : std::nullopt;
}

// The bound is the start of the following day, so the named day itself still counts: "2024-03-05"
// gives the first instant of March 6.
std::optional<platform::Date> endOf(const std::optional<std::string>& day) {
    return day ? Ask::startOfLocalDayAfter(*day) : std::nullopt;
}

// The cast drops a fraction of a millisecond, and the result is negative when `to` lies before
// `from`.
std::int64_t durationMs(const platform::Date& from, const platform::Date& to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to.timePoint() - from.timePoint()).count();
}

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
    std::string text;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (index > 0) {
            text += separator;
        }
        text += items[index];
    }
    return text;
}

// Source, length and attendees are left out when the row lacks them, so a meeting without an end
// shows no length. The id closes the line, where it can be copied for a request that names the
// meeting.
std::string meetingLine(const MeetingRow& row) {
    std::string line = Library::stamp(row.startedAt) + "  " + row.title;
    if (!row.source.empty()) {
        line += "  (" + row.source + ")";
    }
    line += MeetingStatus(row.lifecycle.state, row.lifecycle.transcriptionError).listMarks();
    if (row.endedAt) {
        line += "  " + Transcript::mmss(durationMs(row.startedAt, *row.endedAt));
    }
    if (!row.attendees.empty()) {
        line += "  with " + joined(row.attendees, ", ");
    }
    return line + "  " + row.id.uuidString();
}

std::string_view cleanupWord(CleanupOutcome outcome) {
    switch (outcome.value()) {
    case CleanupOutcome::notAttempted:
        return "not attempted";
    case CleanupOutcome::used:
        return "used";
    case CleanupOutcome::missed:
        return "missed";
    // Leaves the switch for the return below it, which also gives a value outside the listed cases
    // a word.
    case CleanupOutcome::failed:
        break;
    }
    return "failed";
}

std::string dictationBlock(const Dictation& dictation) {
    std::string block =
        Library::stamp(dictation.createdAt) + "  " + dictation.targetBundleID.value_or("unknown app");
    if (dictation.cleanup) {
        block += "  cleanup: ";
        block += cleanupWord(*dictation.cleanup);
        if (dictation.cleanupMs) {
            block += fmt::format(" ({} ms)", *dictation.cleanupMs);
        }
    }
    block += "\n" + dictation.text() + "\n";
    // The raw words are added only when a cleaned text exists and differs from them; otherwise the
    // block would say the same thing twice.
    if (dictation.cleanText && *dictation.cleanText != dictation.rawText) {
        block += "raw: " + dictation.rawText + "\n";
    }
    return block;
}

} // namespace

std::string Library::stamp(const platform::Date& date) {
    return platform::localMinuteText(date);
}

Library::Library(Store store, const std::filesystem::path& spellingAnswers, DictionarySource dictionary)
    : store_(std::move(store)) {
    // An empty path leaves `spellings_` null, and markdown then renders without a spell checker.
    if (!spellingAnswers.empty()) {
        // The system checker's own dictionary files, named without reading them.
        const std::unique_ptr<platform::HunspellSpellChecker> english =
            platform::HunspellSpellChecker::english();
        if (!dictionary) {
            // Wrapped in a function so that the system checker is reached when a question needs
            // it, not while the library is being constructed.
            dictionary = []() -> const platform::SpellChecker& { return platform::SpellChecker::system(); };
        }
        spellings_ = std::make_shared<const platform::RememberedSpellChecker>(
            spellingAnswers, std::vector{english->affixFile(), english->dictionaryFile()},
            std::move(dictionary));
    }
}

std::filesystem::path Library::spellingAnswersFile() {
    return platform::StandardDirectories::caches() / "tamsel" / "spelling-answers";
}

std::string Library::searchMeetings(const AskSearch& search) const {
    // Checked before retrieval so that a query of nothing but stopwords is refused as a usage
    // error, instead of looking like a search that found nothing.
    if (Ask::keywords(search.query).empty()) {
        throw LibraryError(LibraryError::usage, std::string(Library::noStopwordsMessage));
    }
    std::vector<Ask::Passage> passages = Ask::retrieve({search}, store_, false, std::nullopt);
    if (passages.empty()) {
        return "No meetings matched.\n";
    }
    std::vector<std::string> blocks;
    for (const Ask::Passage& passage : passages) {
        blocks.push_back(fmt::format("### {}\n{} at {}, meeting {}\n\n{}\n", passage.meetingTitle,
                                     passage.date, passage.at, passage.meetingID.uuidString(), passage.text));
    }
    // A block already ends in a newline, so this separator leaves one blank line between
    // neighbours.
    return joined(blocks, "\n");
}

std::string Library::listMeetings(std::int64_t limit, const std::optional<std::string>& after,
                                  const std::optional<std::string>& before) const {
    std::vector<MeetingRow> rows = store_.meetingRows(clamped(limit), startOf(after), endOf(before));
    if (rows.empty()) {
        return after || before ? "No meetings in that range.\n" : "No meetings yet.\n";
    }
    std::string text;
    for (const MeetingRow& row : rows) {
        text += meetingLine(row) + "\n";
    }
    return text;
}

std::string Library::listDictations(std::int64_t limit, const std::optional<std::string>& query,
                                    const std::optional<std::string>& since) const {
    std::vector<Dictation> dictations;
    // A query picks the keyword search and its absence the recent dictations. A query without
    // usable keywords is refused rather than treated as absent, which would list dictations
    // unrelated to what was asked.
    if (query) {
        std::vector<std::string> keywords = Ask::keywords(*query);
        if (keywords.empty()) {
            throw LibraryError(LibraryError::usage, std::string(Library::noStopwordsMessage));
        }
        dictations = store_.dictations(keywords, clamped(limit), startOf(since));
        if (dictations.empty()) {
            return "No dictations matched.\n";
        }
    } else {
        dictations = store_.recentDictations(clamped(limit), startOf(since));
        if (dictations.empty()) {
            return since ? "No dictations in that range.\n" : "No dictations yet.\n";
        }
    }
    std::vector<std::string> blocks;
    for (const Dictation& dictation : dictations) {
        blocks.push_back(dictationBlock(dictation));
    }
    return joined(blocks, "\n");
}

std::string Library::getMeeting(const std::optional<platform::UUID>& id, std::int64_t offset,
                                std::optional<std::int64_t> pageLimit, const std::optional<std::string>& from,
                                const std::optional<std::string>& to) const {
    // Parsed first, so a malformed or inverted range is refused before the store is read.
    const std::optional<Transcript::Range> span = range(from, to);
    if (!pageLimit) {
        return markdown(meetingID(id), span);
    }
    // A long meeting is read page by page: its markdown is made once and every page cut
    // from it, for as long as no other connection commits anything.
    const std::int64_t version = store_.read(
        [](Database& database) { return database.fetchOne("PRAGMA data_version")->integer("data_version"); });
    const platform::UUID shown = meetingID(id);
    // Held while the markdown is made as well, so copies of the library asking at the same time
    // wait and then find the finished entry instead of rendering it again or replacing it
    // mid-read.
    std::lock_guard lock(pageCache_->mutex);
    std::optional<PageCache::Entry>& entry = pageCache_->entry;
    if (!entry || entry->meetingID != shown || entry->span != span || entry->dataVersion != version) {
        // Emptied first, so that if markdown throws, the cache is left without an entry and the
        // next request starts afresh.
        entry.reset();
        entry.emplace(PageCache::Entry{shown, span, version, MeetingPages(markdown(shown, span))});
    }
    MeetingPages::Page page = entry->pages.page(offset, *pageLimit);
    if (!page.next) {
        return std::move(page.text);
    }
    // The id is spelled out even when the request had none: a meeting begun between two pages
    // would otherwise become the newest, and the offset would be applied to the wrong text. The
    // range is repeated for the same reason, since the offset counts within the text of that
    // range.
    std::string continuation = "id " + shown.uuidString();
    if (span) {
        continuation += ", from " + Transcript::mmss(span->fromMs);
        if (span->toMs) {
            continuation += ", to " + Transcript::mmss(*span->toMs);
        }
    }
    return page.text +
           fmt::format("[Continues: call get_meeting with {} and offset {}]\n", continuation, *page.next);
}

// A given id is passed on unchecked; markdown is where an unknown one is refused.
platform::UUID Library::meetingID(const std::optional<platform::UUID>& id) const {
    if (id) {
        return *id;
    }
    std::vector<MeetingRow> newest = store_.meetingRows(1, std::nullopt, std::nullopt);
    if (newest.empty()) {
        throw LibraryError(LibraryError::notFound, "No meetings yet.");
    }
    return newest.front().id;
}

std::string Library::markdown(const platform::UUID& meetingID,
                              const std::optional<Transcript::Range>& span) const {
    std::vector<VocabularyEntry> vocabulary;
    try {
        vocabulary = store_.vocabulary();
    } catch (const std::exception&) {
        // The transcript reads well enough without the user's spellings.
    }
    Transcript::SpellCheckerSource spellChecker;
    if (spellings_) {
        // The function holds its own share of the spellings, so the reference it returns stays
        // valid for as long as the function is kept.
        spellChecker = [spellings = spellings_]() -> const platform::SpellChecker& { return *spellings; };
    }
    std::optional<MeetingAround> around;
    std::optional<Store::WholeMeeting> read;
    if (span) {
        around = meetingAround(meetingID, *span);
    } else {
        read = store_.meeting(meetingID);
    }
    if (!around && !read) {
        throw LibraryError(LibraryError::notFound, "No meeting has id " + meetingID.uuidString() + ".");
    }
    // Points into whichever of the two locals was filled, so both must outlive its last use below.
    const Store::WholeMeeting* whole = around ? &around->part : &*read;
    const Meeting& meeting = whole->meeting;

    std::vector<std::string> headers = MeetingStatus(meeting.state, meeting.transcriptionError).headerLines();
    if (span) {
        if (meeting.endedAt) {
            std::int64_t duration = durationMs(meeting.startedAt, *meeting.endedAt);
            // A meeting that has not ended has no length to compare with, so its range goes
            // unchecked. A start exactly at the end passes: for a meeting of 600000 ms, 10:00 is
            // accepted and 10:01 refused. An end past the meeting's is accepted too.
            if (span->fromMs > duration) {
                throw LibraryError(LibraryError::usage,
                                   "The range starts at " + Transcript::mmss(span->fromMs) +
                                       ", after the meeting ends at " + Transcript::mmss(duration) + ".");
            }
        }
        headers.push_back("Range: " + Transcript::mmss(span->fromMs) + "\u2013" +
                          (span->toMs ? Transcript::mmss(*span->toMs) : "end"));
    }

    const std::string notes = whole->notes.currentMarkdown().value_or(whole->notes.userNotes);
    std::string markdown = around ? Transcript::markdownOfRawTurns(meeting, around->rawTurns, notes,
                                                                   vocabulary, headers, *span, spellChecker)
                                  : Transcript::markdown(meeting, whole->segments, notes, vocabulary,
                                                         whole->speakerTurns, headers, span, spellChecker);
    if (spellings_) {
        // Comes after rendering because that is when the checker is asked; saved earlier, the
        // answers this meeting brought would be missing from the file.
        spellings_->save();
    }
    return markdown;
}

// Reads a part of the meeting, tries to build the span's turns from it, and widens the margin when
// that part does not settle them. The loop has no bound of its own: it ends when the store has no
// such meeting or when TranscriptWindow::turns gives a result.
std::optional<Library::MeetingAround> Library::meetingAround(const platform::UUID& meetingID,
                                                             const Transcript::Range& span) const {
    constexpr std::int64_t widest = std::numeric_limits<std::int64_t>::max();
    // The division tests for overflow before multiplying, so the margin stops at the largest
    // 64-bit value instead of wrapping to a negative one.
    for (std::int64_t marginMs = TranscriptWindow::firstMarginMs;;
         marginMs = marginMs > widest / TranscriptWindow::growth ? widest
                                                                 : marginMs * TranscriptWindow::growth) {
        TranscriptWindow::Bounds window = TranscriptWindow::around(span, marginMs);
        std::optional<Store::MeetingPart> part =
            store_.meetingPart(meetingID, window.fromMs, window.toMs, SpeakerLookup::nearestTurnReachMs);
        if (!part) {
            return std::nullopt;
        }
        // Both flags must be set before the call to turns, which learns from them whether the part
        // reaches the meeting's first and last segments.
        window.fromFirstSegment = part->fromFirstSegment;
        window.throughLastSegment = part->throughLastSegment;
        if (std::optional<std::vector<TranscriptTurn>> turns =
                TranscriptWindow::turns(part->whole.segments, part->whole.speakerTurns, window, span)) {
            return MeetingAround{std::move(part->whole), std::move(*turns)};
        }
    }
}

std::optional<Transcript::Range> Library::range(const std::optional<std::string>& from,
                                                const std::optional<std::string>& to) {
    if (!from && !to) {
        return std::nullopt;
    }
    Transcript::Range span;
    span.fromMs = from ? clock(*from, "from") : 0;
    if (to) {
        // The added 999 ms take in the rest of the named second. "1:30" becomes 90999, so from
        // 1:30 to 1:30 is a valid span of one second, while from 1:31 (91000) to 1:30 is inverted.
        std::int64_t toMs = clock(*to, "to") + 999;
        if (toMs < span.fromMs) {
            throw LibraryError(LibraryError::usage, "The range is inverted: from " +
                                                        Transcript::mmss(span.fromMs) + " is after to " +
                                                        Transcript::mmss(toMs) + ".");
        }
        span.toMs = toMs;
    }
    return span;
}

// Folds the pieces from left to right in base 60: "1:02:03" goes 1, 62, 3723 and returns 3723000
// ms. Empty text yields one empty piece and is refused.
std::int64_t Library::clock(std::string_view text, std::string_view name) {
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        std::size_t colon = text.find(':', start);
        pieces.push_back(
            text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
        if (colon == std::string_view::npos) {
            break;
        }
        start = colon + 1;
    }
    const auto invalid = [&] {
        return LibraryError(LibraryError::usage, std::string(name) + " needs seconds, m:ss, or h:mm:ss.");
    };
    if (pieces.size() > 3) {
        throw invalid();
    }
    std::int64_t seconds = 0;
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        std::string_view piece = pieces[index];
        // Taking digits alone rules out signs and spaces, so the result is never negative. Six
        // digits a piece keep the arithmetic far from overflow: even 999999:59:59 comes to under
        // 3.6 billion seconds.
        if (piece.empty() || piece.size() > 6 || !std::ranges::all_of(piece, platform::isASCIIDigit)) {
            throw invalid();
        }
        std::int64_t value = 0;
        for (char digit : piece) {
            value = value * 10 + (digit - '0');
        }
        // The leading piece is exempt, so "90" and "90:00" are accepted while "1:90" is not.
        if (index > 0 && value > 59) {
            throw invalid();
        }
        seconds = seconds * 60 + value;
    }
    return seconds * 1000;
}

} // namespace tamsel::cli
