#include "Core/Transcription/TurnMerger.h"

#include <algorithm>
#include <span>

#include "Core/Transcription/Fillers.h"

namespace tamsel {

namespace {

// Words of one segment in a row with one speaker.
struct Run {
    std::optional<std::int64_t> speaker;
    std::span<const Word> words;
};

} // namespace

TurnMerger::TurnMerger(const std::vector<SpeakerTurn>& speakerTurns)
    : speakers_(speakerTurns), diarized_(!speakerTurns.empty()) {}

void TurnMerger::add(const Segment& segment, std::vector<TranscriptTurn>& turns) {
    // A segment without words stands as one word for the whole segment; one with words copies no text.
    Word stand;
    std::span<const Word> words(segment.words);
    if (words.empty()) {
        stand = Word{segment.text, segment.startMs, segment.endMs};
        words = std::span<const Word>(&stand, 1);
    }
    std::vector<Run> runs;
    if (segment.channel == Segment::Channel::others && diarized_) {
        for (std::size_t index = 0; index < words.size(); ++index) {
            const Word& word = words[index];
            std::optional<std::int64_t> speaker = speakers_.at((word.startMs + word.endMs) / 2);
            if (!speaker) {
                speaker = carry_;
            }
            if (runs.empty() || runs.back().speaker != speaker) {
                runs.push_back(Run{speaker, words.subspan(index, 0)});
            }
            Run& run = runs.back();
            run.words = std::span<const Word>(run.words.data(), run.words.size() + 1);
            carry_ = speaker;
        }
    } else {
        runs.push_back(Run{std::nullopt, words});
    }
    for (const Run& run : runs) {
        if (run.words.empty()) {
            continue;
        }
        const bool continues =
            !turns.empty() && turns.back().channel == segment.channel && turns.back().speaker == run.speaker;
        if (!continues) {
            turns.push_back(TranscriptTurn{segment.channel, run.speaker, run.words.front().startMs, 0, {}});
        }
        TranscriptTurn& turn = turns.back();
        turn.endMs = run.words.back().endMs;
        // The run's words go straight into the turn's text as `joinedText` joins them, a space before
        // them when the turn goes on: the room they take is made once, and each is copied into it.
        if (continues) {
            turn.text += ' ';
        }
        std::size_t runSize = 0;
        for (const Word& word : run.words) {
            runSize += (runSize > 0 ? 1 : 0) + word.text.size();
        }
        const std::size_t runStart = turn.text.size();
        turn.text.resize(runStart + runSize);
        char* const begin = turn.text.data() + runStart;
        char* at = begin;
        for (const Word& word : run.words) {
            if (at > begin) {
                *at++ = ' ';
            }
            at = std::copy(word.text.begin(), word.text.end(), at);
        }
    }
}

std::string TurnMerger::finishedText(std::string_view raw, Vocabulary::Pass* vocabulary) {
    std::string text;
    text.reserve(raw.size());
    appendFinishedText(raw, vocabulary, text);
    return text;
}

void TurnMerger::appendFinishedText(std::string_view raw, Vocabulary::Pass* vocabulary, std::string& to) {
    const std::size_t start = to.size();
    Fillers::appendStripped(raw, to);
    if (vocabulary) {
        vocabulary->applyInPlace(to, start);
    }
}

} // namespace tamsel
