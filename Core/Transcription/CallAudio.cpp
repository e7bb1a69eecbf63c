/*
 * Holds the spans and words of the others channel sorted by start, and takes out of a microphone
 * segment the words the call has at nearly the same time. `candidatesFor` bisects to the words
 * near a segment, `hasEcho` narrows them to one word's window and compares keys, and `coveredMs`
 * measures how much of the segment the call fills. Additions are merged in, so the order the
 * bisections rely on holds after each. Words point by offset into one text buffer, to which even
 * const look-ups append keys.
 */
#include "Core/Transcription/CallAudio.h"

#include <algorithm>
#include <stdexcept>

#include "Core/Model/Vocabulary.h"

namespace tamsel {

CallAudio::CallAudio(const std::vector<Segment>& segments) {
    // Counted ahead, so that each array is allocated once.
    std::size_t spanCount = 0;
    std::size_t wordCount = 0;
    std::size_t textSize = 0;
    for (const Segment& segment : segments) {
        if (segment.channel == Segment::Channel::others) {
            ++spanCount;
            wordCount += segment.words.size();
            for (const Word& word : segment.words) {
                textSize += word.text.size();
            }
        }
    }
    spans_.reserve(spanCount);
    words_.reserve(wordCount);
    // Room for the keys too, which lower-case and drop characters: a key of ASCII is never longer than its
    // word, so the keys asked for later never move the texts.
    texts_.reserve(2 * textSize);
    for (const Segment& segment : segments) {
        if (segment.channel != Segment::Channel::others) {
            continue;
        }
        spans_.push_back(Span{segment.startMs, segment.endMs});
        for (const Word& word : segment.words) {
            appendWord(word);
        }
    }
    // Segments come by start as a rule, and their words with them: a sort would only move them all.
    const auto spanByStart = [](const Span& first, const Span& second) {
        return first.startMs < second.startMs;
    };
    if (!std::is_sorted(spans_.begin(), spans_.end(), spanByStart)) {
        std::stable_sort(spans_.begin(), spans_.end(), spanByStart);
    }
    const auto wordByStart = [](const HeardWord& first, const HeardWord& second) {
        return first.startMs < second.startMs;
    };
    if (!std::is_sorted(words_.begin(), words_.end(), wordByStart)) {
        std::stable_sort(words_.begin(), words_.end(), wordByStart);
    }
    // Needs the spans in order, so it follows the sort.
    runningEndsFrom(0);
}

void CallAudio::add(const Segment& segment) {
    if (segment.channel != Segment::Channel::others) {
        return;
    }
    insertSpan(Span{segment.startMs, segment.endMs});
    insertWords(segment);
}

// A span goes behind those with the same start.
void CallAudio::insertSpan(Span span) {
    const auto place =
        std::upper_bound(spans_.begin(), spans_.end(), span.startMs,
                         [](std::int64_t start, const Span& other) { return start < other.startMs; });
    const auto from = static_cast<std::size_t>(place - spans_.begin());
    spans_.insert(place, span);
    // Only the running ends from the new span on can change.
    runningEndsFrom(from);
}

// Each value builds on the one before it, so those before `from` must already be right. Spans of 0
// to 5,000, 1,000 to 2,000 and 6,000 to 7,000 ms give 5,000, 5,000 and 7,000.
void CallAudio::runningEndsFrom(std::size_t from) {
    furthestEnd_.resize(spans_.size());
    for (std::size_t index = from; index < spans_.size(); ++index) {
        furthestEnd_[index] =
            index == 0 ? spans_[index].endMs : std::max(furthestEnd_[index - 1], spans_[index].endMs);
    }
}

void CallAudio::insertWords(const Segment& segment) {
    if (segment.words.empty()) {
        return;
    }
    // Kept as an offset, because appending can reallocate the array and would leave an iterator
    // dangling.
    const auto before = static_cast<std::ptrdiff_t>(words_.size());
    for (const Word& word : segment.words) {
        appendWord(word);
    }
    const auto byStart = [](const HeardWord& first, const HeardWord& second) {
        return first.startMs < second.startMs;
    };
    const auto added = words_.begin() + before;
    // The merge needs both halves in order, and a segment's words are not taken to be.
    std::stable_sort(added, words_.end(), byStart);
    // The words of a segment heard late land near the end; only those after its first word move.
    const auto from = std::upper_bound(words_.begin(), added, *added, byStart);
    std::inplace_merge(from, added, words_.end(), byStart);
}

void CallAudio::appendWord(const Word& word) {
    words_.push_back(HeardWord{word.startMs, appendText(word.text)});
}

// Const because look-ups store keys through it. Growing can move the buffer, which is why places
// are offsets and not pointers.
CallAudio::Piece CallAudio::appendText(std::string_view text) const {
    // The last offset stands for no key.
    if (texts_.size() + text.size() >= noKey.begin) {
        throw std::length_error("the call audio's words do not fit in 4 GiB");
    }
    const Piece piece{static_cast<std::uint32_t>(texts_.size()), static_cast<std::uint32_t>(text.size())};
    texts_.append(text);
    return piece;
}

// The view holds only until the next `appendText`.
std::string_view CallAudio::textOf(Piece piece) const {
    return std::string_view(texts_).substr(piece.begin, piece.size);
}

// Words starting at 1,000 and 4,000 ms with a window of 500 give the heard words from 500 to
// 4,500, both included. The result points into `words_`, so it must not outlive the next `add`;
// keys made meanwhile do not disturb it.
std::span<const CallAudio::HeardWord> CallAudio::candidatesFor(const std::vector<Word>& words,
                                                               std::int64_t windowMs) const {
    if (words.empty()) {
        return {};
    }
    const auto [earliest, latest] = std::ranges::minmax_element(words, {}, &Word::startMs);
    const auto startsBefore = [](const HeardWord& other, std::int64_t start) {
        return other.startMs < start;
    };
    const auto first =
        std::lower_bound(words_.begin(), words_.end(), earliest->startMs - windowMs, startsBefore);
    const auto last =
        std::upper_bound(first, words_.end(), latest->startMs + windowMs,
                         [](std::int64_t start, const HeardWord& other) { return start < other.startMs; });
    return std::span<const HeardWord>(first, last);
}

// Compares starts only: a word at 2,000 ms with a window of 500 meets heard words starting from
// 1,500 to 2,500. The caller passes `wordKey` empty, and it is made at the first heard word in the
// window, so a word with none near it costs no key.
bool CallAudio::hasEcho(const Word& word, std::int64_t windowMs, std::span<const HeardWord> candidates,
                        std::optional<std::string>& wordKey) const {
    auto heard =
        std::lower_bound(candidates.begin(), candidates.end(), word.startMs - windowMs,
                         [](const HeardWord& other, std::int64_t start) { return other.startMs < start; });
    for (; heard != candidates.end() && heard->startMs <= word.startMs + windowMs; ++heard) {
        if (!wordKey) {
            wordKey = Vocabulary::matchKey(word.text);
        }
        // Stored in the heard word, so later look-ups reuse it. Even an empty key differs from
        // `noKey`, whose offset `appendText` never hands out.
        if (heard->key == noKey) {
            heard->key = appendText(Vocabulary::matchKey(textOf(heard->text)));
        }
        if (textOf(heard->key) == *wordKey) {
            return true;
        }
    }
    return false;
}

std::int64_t CallAudio::coveredMs(std::int64_t startMs, std::int64_t endMs) const {
    // The first span that can reach into the segment.
    auto first = std::upper_bound(furthestEnd_.begin(), furthestEnd_.end(), startMs);
    std::int64_t covered = 0;
    std::int64_t coveredThrough = startMs;
    for (auto index = static_cast<std::size_t>(first - furthestEnd_.begin()); index < spans_.size();
         ++index) {
        const Span& span = spans_[index];
        if (span.startMs > endMs || coveredThrough >= endMs) {
            break;
        }
        // Starting no earlier than the time already covered keeps overlaps from counting twice.
        // For a segment of 1,000 to 5,000 ms, spans of 0 to 2,000, 1,500 to 3,000 and 4,000 to
        // 6,000 add 1,000 each: 3,000 covered.
        std::int64_t from = std::max(span.startMs, coveredThrough);
        std::int64_t to = std::min(span.endMs, endMs);
        if (to > from) {
            covered += to - from;
            coveredThrough = to;
        }
    }
    return covered;
}

// Uses the same candidates and the same comparison as `withoutEchoes`, so the two agree, but stops
// at the first echo.
bool CallAudio::echoesAnyWordOf(const Segment& segment, std::int64_t windowMs) const {
    const std::span<const HeardWord> candidates = candidatesFor(segment.words, windowMs);
    // Most of what the user says has no call word anywhere near it.
    if (candidates.empty()) {
        return false;
    }
    return std::ranges::any_of(segment.words, [&](const Word& word) {
        std::optional<std::string> key;
        return hasEcho(word, windowMs, candidates, key);
    });
}

// A segment that comes without words yields none. One that is kept retains its id and its full
// span, even where its first or last words are gone.
std::optional<Segment> CallAudio::withoutEchoes(const Segment& segment, std::int64_t windowMs) const {
    const std::span<const HeardWord> candidates = candidatesFor(segment.words, windowMs);
    std::vector<Word> remaining;
    remaining.reserve(segment.words.size());
    for (const Word& word : segment.words) {
        std::optional<std::string> key;
        if (!hasEcho(word, windowMs, candidates, key)) {
            remaining.push_back(word);
        }
    }
    if (remaining.empty()) {
        return std::nullopt;
    }
    const std::size_t echoes = segment.words.size() - remaining.size();
    // Two echoes among four words bring the coverage test; one among four does not, and the
    // segment keeps its other three.
    if (echoes * 2 >= segment.words.size()) {
        // At least 1, so that a segment of no length, which covers 0 ms, fails the test below and
        // keeps its remaining words.
        const std::int64_t length = std::max<std::int64_t>(segment.endMs - segment.startMs, 1);
        // Covered at least 80 %, in integers.
        if (coveredMs(segment.startMs, segment.endMs) * 10 >= length * 8) {
            return std::nullopt;
        }
    }
    // Joined before `remaining` is moved into the result, so that text and words match.
    std::string text = joinedText(remaining);
    return Segment{segment.id,    segment.meetingID, segment.channel,     segment.startMs,
                   segment.endMs, std::move(text),   std::move(remaining)};
}

} // namespace tamsel
