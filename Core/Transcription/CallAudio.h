#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Model/Segment.h"

namespace tamsel {

// The others channel's speech, for telling the microphone's copies of it from what the user said: its
// spans by start and its words by start. Segments can be added in any order; those added near the end
// of the call cost little however long it has run. Not shared between threads: a look-up fills in the
// comparison keys it needs.
class CallAudio {
public:
    CallAudio() = default;
    explicit CallAudio(const std::vector<Segment>& segments);

    // Takes in an others segment; segments of the user's channel are ignored.
    void add(const Segment& segment);

    // `segment` (of the user's channel) without the words the call audio holds within `windowMs`; none when
    // no word is left, or when at least half were echoes and the call covers 80 % of its time.
    std::optional<Segment> withoutEchoes(const Segment& segment, std::int64_t windowMs) const;
    // Whether the call audio holds any of `segment`'s words within `windowMs`: when it holds none,
    // `withoutEchoes` keeps every word.
    bool echoesAnyWordOf(const Segment& segment, std::int64_t windowMs) const;

private:
    struct Span {
        std::int64_t startMs = 0;
        std::int64_t endMs = 0;
    };
    // A place in `texts_`.
    struct Piece {
        std::uint32_t begin = 0;
        std::uint32_t size = 0;

        friend bool operator==(Piece, Piece) = default;
    };
    static constexpr Piece noKey{std::numeric_limits<std::uint32_t>::max(), 0};
    // A long call holds hundreds of thousands of words: each keeps only its start and where its text and
    // key lie.
    struct HeardWord {
        std::int64_t startMs = 0;
        Piece text;
        // Comparison keys cost a Unicode pass, so a word gets one only once a microphone word near it
        // asks; until then it is `noKey`.
        mutable Piece key = noKey;
    };

    void insertSpan(Span span);
    void runningEndsFrom(std::size_t from);
    void insertWords(const Segment& segment);
    void appendWord(const Word& word);
    Piece appendText(std::string_view text) const;
    std::string_view textOf(Piece piece) const;
    // The heard words that can echo any of `words`: those starting within `windowMs` of the earliest start
    // to the latest. Found once for a segment, so that each of its words looks only among these.
    std::span<const HeardWord> candidatesFor(const std::vector<Word>& words, std::int64_t windowMs) const;
    bool hasEcho(const Word& word, std::int64_t windowMs, std::span<const HeardWord> candidates,
                 std::optional<std::string>& wordKey) const;
    // How much of [startMs, endMs] the call's spans cover, each moment counted once.
    std::int64_t coveredMs(std::int64_t startMs, std::int64_t endMs) const;

    std::vector<Span> spans_;
    // The furthest end of the spans up to each one: grows with the index, so it can be bisected.
    std::vector<std::int64_t> furthestEnd_;
    std::vector<HeardWord> words_;
    // The heard words' texts and the keys made so far, one after another.
    mutable std::string texts_;
};

} // namespace tamsel
