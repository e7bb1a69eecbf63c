#include "Core/Transcription/Transcript.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <span>

#include "Core/Dictation/Fillers.h"
#include "Core/Model/TimeLabel.h"
#include "Core/Model/Vocabulary.h"
#include "Core/Transcription/CallAudio.h"
#include "Platform/Text/DateFormatter.h"
#include "Platform/Text/SpellChecker.h"
#include "Platform/Text/Trimming.h"

namespace tamsel {

namespace {

// Beyond this distance a speaker turn does not claim a word that falls outside it.
constexpr std::int64_t nearestTurnReachMs = 1000;

// A segment's words; when it has none, one standing for the whole segment, kept in `stand`.
std::span<const Word> wordsOf(const Segment& segment, Word& stand) {
    if (segment.words.empty()) {
        stand = Word{segment.text, segment.startMs, segment.endMs};
        return {&stand, 1};
    }
    return segment.words;
}

// Words of one segment in a row with one speaker.
struct Run {
    std::optional<std::int64_t> speaker;
    std::span<const Word> words;
};

// The segments dedupe keeps, in its order, without copies: those kept whole are where they were, and only
// the ones that lost words are held here.
class EchoFreeSegments {
public:
    // What becomes of a microphone segment none of whose words is an echo. Dedupe's list holds it as its
    // words read, as it holds one that lost words; turns read only its words, so it can stay where it is.
    enum class UntouchedSegments { rebuilt, inPlace };

    EchoFreeSegments(const std::vector<Segment>& segments, std::int64_t windowMs,
                     UntouchedSegments untouched = UntouchedSegments::rebuilt) {
        const CallAudio callAudio(segments);
        kept_.reserve(segments.size());
        for (const Segment& segment : segments) {
            if (segment.channel == Segment::Channel::others) {
                kept_.push_back(&segment);
            } else if (untouched == UntouchedSegments::inPlace && !segment.words.empty() &&
                       !callAudio.echoesAnyWordOf(segment, windowMs)) {
                kept_.push_back(&segment);
            } else if (std::optional<Segment> heard = callAudio.withoutEchoes(segment, windowMs)) {
                kept_.push_back(&trimmed_.emplace_back(std::move(*heard)));
            }
        }
        std::stable_sort(kept_.begin(), kept_.end(), [](const Segment* first, const Segment* second) {
            return first->startMs < second->startMs;
        });
    }

    const std::vector<const Segment*>& inOrder() const { return kept_; }

private:
    // A deque never moves what it holds, so the addresses in `kept_` stay good.
    std::deque<Segment> trimmed_;
    std::vector<const Segment*> kept_;
};

// The speaker at a word's midpoint: that of the first listed turn around it, else of the
// turn nearest to it within reach (the earlier listed on equal distances). Turns listed
// in order without overlaps, as the diarizer writes them, are bisected; a long meeting
// has thousands of them and hundreds of thousands of words. Any other list is searched
// turn by turn.
class SpeakerLookup {
public:
    explicit SpeakerLookup(const std::vector<SpeakerTurn>& speakerTurns) {
        for (const SpeakerTurn& turn : speakerTurns) {
            if (turn.speaker < 0) {
                continue;
            }
            if (turn.startMs > turn.endMs || (!labelled_.empty() && labelled_.back().endMs > turn.startMs)) {
                ordered_ = false;
            }
            labelled_.push_back(turn);
        }
    }

    std::optional<std::int64_t> at(std::int64_t midpoint) const {
        return ordered_ ? bisected(midpoint) : scanned(midpoint);
    }

private:
    std::optional<std::int64_t> scanned(std::int64_t midpoint) const {
        for (const SpeakerTurn& turn : labelled_) {
            if (turn.startMs <= midpoint && midpoint < turn.endMs) {
                return turn.speaker;
            }
        }
        std::optional<std::int64_t> nearest;
        std::int64_t nearestDistance = nearestTurnReachMs + 1;
        for (const SpeakerTurn& turn : labelled_) {
            std::int64_t distance =
                std::min(std::llabs(turn.startMs - midpoint), std::llabs(turn.endMs - midpoint));
            if (distance < nearestDistance) {
                nearestDistance = distance;
                nearest = turn.speaker;
            }
        }
        return nearest;
    }

    // With ordered turns at most one holds the midpoint: the last that starts at or
    // before it. Those before it end at or before the midpoint, nearest the one that ends
    // last (the first of those ending then); those after it start after it, nearest the
    // first.
    std::optional<std::int64_t> bisected(std::int64_t midpoint) const {
        const auto after = std::upper_bound(
            labelled_.begin(), labelled_.end(), midpoint,
            [](std::int64_t moment, const SpeakerTurn& turn) { return moment < turn.startMs; });
        const SpeakerTurn* nearest = nullptr;
        std::int64_t nearestDistance = nearestTurnReachMs + 1;
        if (after != labelled_.begin()) {
            const SpeakerTurn& last = *(after - 1);
            if (midpoint < last.endMs) {
                return last.speaker;
            }
            const auto first =
                std::lower_bound(labelled_.begin(), after, last.endMs,
                                 [](const SpeakerTurn& turn, std::int64_t end) { return turn.endMs < end; });
            nearest = &*first;
            nearestDistance = midpoint - first->endMs;
        }
        if (after != labelled_.end() && after->startMs - midpoint < nearestDistance) {
            nearest = &*after;
            nearestDistance = after->startMs - midpoint;
        }
        if (!nearest || nearestDistance > nearestTurnReachMs) {
            return std::nullopt;
        }
        return nearest->speaker;
    }

    std::vector<SpeakerTurn> labelled_;
    bool ordered_ = true;
};

std::vector<Run> speakerRuns(std::span<const Word> words, const SpeakerLookup& speakers,
                             std::optional<std::int64_t>& carry) {
    std::vector<Run> runs;
    for (std::size_t index = 0; index < words.size(); ++index) {
        const Word& word = words[index];
        std::int64_t midpoint = (word.startMs + word.endMs) / 2;
        std::optional<std::int64_t> speaker = speakers.at(midpoint);
        if (!speaker) {
            speaker = carry;
        }
        if (runs.empty() || runs.back().speaker != speaker) {
            runs.push_back(Run{speaker, words.subspan(index, 0)});
        }
        Run& run = runs.back();
        run.words = std::span<const Word>(run.words.data(), run.words.size() + 1);
        carry = speaker;
    }
    return runs;
}

const platform::DateFormatter& meetingDateFormatter() {
    static const platform::DateFormatter formatter(platform::DateFormatter::Style::longStyle,
                                                   platform::DateFormatter::Style::shortStyle);
    return formatter;
}

std::int64_t durationMs(const platform::Date& from, const platform::Date& to) {
    // Truncated toward zero, as integer division of the duration does.
    return std::chrono::duration_cast<std::chrono::milliseconds>(to.timePoint() - from.timePoint()).count();
}

} // namespace

std::string Transcript::Turn::label() const {
    if (channel == Segment::Channel::you) {
        return "You";
    }
    return speaker ? "Speaker " + std::to_string(*speaker + 1) : "Others";
}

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

std::vector<Transcript::Turn> Transcript::turns(const std::vector<Segment>& segments,
                                                const std::vector<VocabularyEntry>& entries,
                                                const std::vector<SpeakerTurn>& speakerTurns,
                                                const SpellCheckerSource& spellChecker) {
    if (!spellChecker && Vocabulary::mayAskSpellChecker(entries)) {
        // The dictionary loads on a thread of its own while the turns are put together.
        platform::SpellChecker::system();
    }
    std::vector<Turn> result;
    std::optional<std::int64_t> carry;
    const SpeakerLookup speakers(speakerTurns);
    const EchoFreeSegments echoFree(segments, echoWindowMs, EchoFreeSegments::UntouchedSegments::inPlace);
    // Turns alternate about as often as segments do; room a long call does not need is never touched.
    result.reserve(echoFree.inOrder().size());
    Word stand;
    for (const Segment* kept : echoFree.inOrder()) {
        const Segment& segment = *kept;
        const std::span<const Word> words = wordsOf(segment, stand);
        std::vector<Run> runs;
        if (segment.channel == Segment::Channel::others && !speakerTurns.empty()) {
            runs = speakerRuns(words, speakers, carry);
        } else {
            runs.push_back(Run{std::nullopt, words});
        }
        for (const Run& run : runs) {
            if (run.words.empty()) {
                continue;
            }
            std::string text = joinedText(run.words);
            if (!result.empty() && result.back().channel == segment.channel &&
                result.back().speaker == run.speaker) {
                result.back().text += ' ';
                result.back().text += text;
                result.back().endMs = run.words.back().endMs;
            } else {
                result.push_back(Turn{segment.channel, run.speaker, run.words.front().startMs,
                                      run.words.back().endMs, std::move(text)});
            }
        }
    }
    // Without entries there is nothing to replace, and without a near match no dictionary to load.
    std::optional<Vocabulary::Pass> vocabulary;
    if (!entries.empty()) {
        vocabulary.emplace(entries,
                           spellChecker ? spellChecker : SpellCheckerSource(&platform::SpellChecker::system));
    }
    for (Turn& turn : result) {
        turn.text = Fillers::strip(turn.text);
        if (vocabulary) {
            turn.text = vocabulary->apply(turn.text);
        }
    }
    return result;
}

std::string Transcript::markdown(const Meeting& meeting, const std::vector<Segment>& segments,
                                 const std::optional<std::string>& notes,
                                 const std::vector<VocabularyEntry>& entries,
                                 const std::vector<SpeakerTurn>& speakerTurns,
                                 const std::vector<std::string>& headers, const std::optional<Range>& range,
                                 const SpellCheckerSource& spellChecker) {
    std::string text = "# " + meeting.title + "\n";
    text += meetingDateFormatter().string(meeting.startedAt);
    if (meeting.endedAt) {
        text += " \u00B7 " + mmss(durationMs(meeting.startedAt, *meeting.endedAt));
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

    std::vector<Turn> shown = turns(segments, entries, speakerTurns, spellChecker);
    if (range) {
        std::erase_if(shown, [&](const Turn& turn) {
            return turn.endMs < range->fromMs || (range->toMs && turn.startMs > *range->toMs);
        });
        if (shown.empty()) {
            text += "\nNo speech in this range.\n";
        }
    }
    for (const Turn& turn : shown) {
        text += "\n**" + turn.label() + "** (" + mmss(turn.startMs) + ")\n" + turn.text + "\n";
    }
    return text;
}

} // namespace tamsel
