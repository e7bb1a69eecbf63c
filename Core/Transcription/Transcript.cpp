#include "Core/Transcription/Transcript.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include "Core/Model/TimeLabel.h"
#include "Core/Model/Vocabulary.h"
#include "Core/Transcription/EchoFreeSegments.h"
#include "Core/Transcription/TurnMerger.h"
#include "Platform/Text/DateFormatter.h"
#include "Platform/Text/SpellChecker.h"
#include "Platform/Text/Trimming.h"
#include "Platform/Text/USEnglishDateText.h"

namespace tamsel {

namespace {

// Hands over each turn, its text as the segments say it (before fillers and vocabulary), in order and as
// soon as no later segment can add to it: only the last turn grows, so a turn is done once another starts.
// Finished while its raw text is fresh, a long meeting's raw texts are never all held at once.
void forEachRawTurn(const std::vector<Segment>& segments, const std::vector<SpeakerTurn>& speakerTurns,
                    const std::function<void(TranscriptTurn&)>& visit) {
    TurnMerger merger(speakerTurns);
    const EchoFreeSegments echoFree(segments, Transcript::echoWindowMs,
                                    EchoFreeSegments::UntouchedSegments::inPlace);
    std::vector<TranscriptTurn> growing;
    for (const Segment* kept : echoFree.inOrder()) {
        merger.add(*kept, growing);
        if (growing.size() > 1) {
            for (std::size_t index = 0; index + 1 < growing.size(); ++index) {
                visit(growing[index]);
            }
            growing.erase(growing.begin(), growing.end() - 1);
        }
    }
    for (TranscriptTurn& turn : growing) {
        visit(turn);
    }
}

// Without entries there is nothing to replace, and without a near match no dictionary to load.
std::unique_ptr<Vocabulary::Pass> vocabularyPass(const std::vector<VocabularyEntry>& entries,
                                                 const Transcript::SpellCheckerSource& spellChecker) {
    if (!spellChecker && Vocabulary::mayAskSpellChecker(entries)) {
        // The dictionary loads on a thread of its own while the turns are put together.
        platform::SpellChecker::system();
    }
    if (entries.empty()) {
        return nullptr;
    }
    return std::make_unique<Vocabulary::Pass>(
        entries,
        spellChecker ? spellChecker : Transcript::SpellCheckerSource(&platform::SpellChecker::system));
}

// A turn's lines but for its text: "\n**Speaker 12** (123:45)\n" and the text's "\n".
constexpr std::size_t turnLineLength = 32;
// Room for a word and the space before it, well above the length of most words.
constexpr std::size_t roomPerWord = 16;

const platform::DateFormatter& meetingDateFormatter() {
    static const platform::DateFormatter formatter(platform::DateFormatter::Style::longStyle,
                                                   platform::DateFormatter::Style::shortStyle);
    return formatter;
}

// The start in the user's locale; US English, the locale of a terminal without one too, without ICU's
// formatter, whose data cost a millisecond of every meeting command.
std::string meetingDateText(const platform::Date& date) {
    return platform::userLocaleIsUSEnglish() ? platform::usEnglishDateAndTimeText(date)
                                             : meetingDateFormatter().string(date);
}

std::int64_t durationMs(const platform::Date& from, const platform::Date& to) {
    // Truncated toward zero, as integer division of the duration does.
    return std::chrono::duration_cast<std::chrono::milliseconds>(to.timePoint() - from.timePoint()).count();
}

} // namespace

std::string Transcript::normalize(std::string_view text) {
    return Vocabulary::matchKey(text);
}

std::string Transcript::mmss(std::int64_t milliseconds) {
    return timeLabel(milliseconds);
}

std::vector<Segment> Transcript::dedupe(const std::vector<Segment>& segments, std::int64_t windowMs) {
    const EchoFreeSegments echoFree(segments, windowMs);
    std::vector<Segment> kept;
    kept.reserve(echoFree.inOrder().size());
    for (const Segment* segment : echoFree.inOrder()) {
        kept.push_back(*segment);
    }
    return kept;
}

std::vector<TranscriptTurn> Transcript::turns(const std::vector<Segment>& segments,
                                              const std::vector<VocabularyEntry>& entries,
                                              const std::vector<SpeakerTurn>& speakerTurns,
                                              const SpellCheckerSource& spellChecker) {
    const std::unique_ptr<Vocabulary::Pass> vocabulary = vocabularyPass(entries, spellChecker);
    std::vector<TranscriptTurn> result;
    // Turns alternate about as often as segments do; room a long call does not need is never touched.
    result.reserve(segments.size());
    forEachRawTurn(segments, speakerTurns, [&](TranscriptTurn& turn) {
        turn.text = TurnMerger::finishedText(turn.text, vocabulary.get());
        result.push_back(std::move(turn));
    });
    return result;
}

namespace {

using TurnVisit = std::function<void(TranscriptTurn&)>;

// The document of `Transcript::markdown` with its turns, raw, from `forEachTurn`; `turnsSize` is room enough
// for their texts as a rule.
std::string document(const Meeting& meeting, const std::optional<std::string>& notes,
                     const std::vector<VocabularyEntry>& entries, const std::vector<std::string>& headers,
                     const std::optional<Transcript::Range>& range,
                     const Transcript::SpellCheckerSource& spellChecker, std::size_t turnsSize,
                     const std::function<void(const TurnVisit&)>& forEachTurn) {
    const std::unique_ptr<Vocabulary::Pass> vocabulary = vocabularyPass(entries, spellChecker);
    std::string text = "# " + meeting.title + "\n";
    text += meetingDateText(meeting.startedAt);
    if (meeting.endedAt) {
        text += " \u00B7 " + Transcript::mmss(durationMs(meeting.startedAt, *meeting.endedAt));
    }
    text += "\n";
    if (!meeting.attendees.empty()) {
        text += "With: ";
        for (std::size_t index = 0; index < meeting.attendees.size(); ++index) {
            text += (index > 0 ? ", " : "") + meeting.attendees[index];
        }
        text += "\n";
    }
    for (const std::string& header : headers) {
        text += header + "\n";
    }
    if (notes && !platform::trimmingWhitespace(*notes).empty()) {
        text += "\n## Notes\n" + *notes + "\n";
    }
    text += "\n## Transcript\n";

    // The document grows in one buffer, and what it leaves unused is never touched.
    text.reserve(text.size() + turnsSize);
    // A turn's times are those of its raw words, so a turn outside the range is never finished.
    bool anyShown = false;
    forEachTurn([&](const TranscriptTurn& turn) {
        if (range && (turn.endMs < range->fromMs || (range->toMs && turn.startMs > *range->toMs))) {
            return;
        }
        anyShown = true;
        text += "\n**";
        text += turn.label();
        text += "** (";
        text += Transcript::mmss(turn.startMs);
        text += ")\n";
        TurnMerger::appendFinishedText(turn.text, vocabulary.get(), text);
        text += '\n';
    });
    if (range && !anyShown) {
        text += "\nNo speech in this range.\n";
    }
    return text;
}

} // namespace

std::string Transcript::markdown(const Meeting& meeting, const std::vector<Segment>& segments,
                                 const std::optional<std::string>& notes,
                                 const std::vector<VocabularyEntry>& entries,
                                 const std::vector<SpeakerTurn>& speakerTurns,
                                 const std::vector<std::string>& headers, const std::optional<Range>& range,
                                 const SpellCheckerSource& spellChecker) {
    // The words and the lines around them are room enough as a rule, for a term longer than what it
    // replaces too.
    std::size_t size = 0;
    for (const Segment& segment : segments) {
        size += (segment.words.empty() ? segment.text.size() : segment.words.size() * roomPerWord) +
                turnLineLength;
    }
    return document(meeting, notes, entries, headers, range, spellChecker, size,
                    [&](const TurnVisit& visit) { forEachRawTurn(segments, speakerTurns, visit); });
}

std::string Transcript::markdownOfRawTurns(const Meeting& meeting, std::vector<TranscriptTurn>& rawTurns,
                                           const std::optional<std::string>& notes,
                                           const std::vector<VocabularyEntry>& entries,
                                           const std::vector<std::string>& headers, const Range& range,
                                           const SpellCheckerSource& spellChecker) {
    // A term longer than what it replaces grows a turn by a little.
    std::size_t size = 0;
    for (const TranscriptTurn& turn : rawTurns) {
        size += turn.text.size() + turn.text.size() / 8 + turnLineLength;
    }
    return document(meeting, notes, entries, headers, range, spellChecker, size, [&](const TurnVisit& visit) {
        for (TranscriptTurn& turn : rawTurns) {
            visit(turn);
        }
    });
}

} // namespace tamsel
