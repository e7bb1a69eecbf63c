#include "Core/Transcription/TurnMerger.h"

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

void TurnMerger::add(const Segment& segment, std::vector<Transcript::Turn>& turns) {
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
        std::string text = joinedText(run.words);
        if (!turns.empty() && turns.back().channel == segment.channel &&
            turns.back().speaker == run.speaker) {
            turns.back().text += ' ';
            turns.back().text += text;
            turns.back().endMs = run.words.back().endMs;
        } else {
            turns.push_back(Transcript::Turn{segment.channel, run.speaker, run.words.front().startMs,
                                             run.words.back().endMs, std::move(text)});
        }
    }
}

std::string TurnMerger::finishedText(const std::string& raw, Vocabulary::Pass* vocabulary) {
    std::string text = Fillers::strip(raw);
    if (vocabulary) {
        text = vocabulary->apply(text);
    }
    return text;
}

} // namespace tamsel
