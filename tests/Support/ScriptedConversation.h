#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tamsel::testing {

// One scripted utterance: its words, heard in consecutive recognizer frames from its start.
struct ScriptedUtterance {
    // The start in steps of 1.28 s, where the voice-activity model's 4096-sample windows and the
    // recognizer's 1280-sample frames meet.
    std::size_t step = 0;
    std::vector<std::string> words;
};

// Speech that the scripted recognizer (ScriptedTdtModels) and the scripted voice-activity model
// (ScriptedSileroModel) hear as words: a vocabulary of whole words, and 16 kHz audio in which each
// utterance's tokens sit in the first samples of its frames, under a steady level in every other
// sample of the two detector windows from its start and of the one before them, which the detector
// hears as speech; silence elsewhere. The values are scaled to survive 16-bit audio (recognizers made
// with `signalScale`), and each frame of tokens is marked, so that a recognizer made with
// `findsFrames` hears the words at any sample offset: in audio that a sound server delivered, after
// capture gaps of any length.
class ScriptedConversation {
public:
    static constexpr float signalScale = 1024.0f;
    static constexpr std::size_t sampleRate = 16000;
    static constexpr std::size_t stepSamples = 20480;
    // Two detector windows from the utterance's start: room for six words.
    static constexpr std::size_t speechSamples = 2 * 4096;
    // The level starts a detector window before the first word (or at the audio's start), so that a
    // detector whose windows fall anywhere on the audio hears speech before that word.
    static constexpr std::size_t leadInSamples = 4096;
    static constexpr std::size_t maxWords = 6;

    // Word n of the list is token n + 1; token 0 is the unknown piece.
    explicit ScriptedConversation(std::vector<std::string> words);

    // The recognizer's "parakeet_vocab.json": each token's piece, "▁" and the word.
    std::string vocabularyJSON() const;
    // `seconds` of one channel's audio. Throws std::invalid_argument for a word outside the
    // vocabulary, too many words, or an utterance past the end.
    std::vector<float> channel(const std::vector<ScriptedUtterance>& utterances, double seconds) const;

    // Where the utterance's speech begins and ends, in seconds.
    static double startSeconds(const ScriptedUtterance& utterance);
    static double endSeconds(const ScriptedUtterance& utterance);

private:
    static std::size_t speechStart(const ScriptedUtterance& utterance);
    int token(const std::string& word) const;

    std::vector<std::string> words_;
};

} // namespace tamsel::testing
