/*
 * Turns a word list and a timetable of utterances into a vocabulary and matching audio. channel()
 * has ScriptedTdtSignal place one token per recognizer frame, then lays a steady level over the
 * remaining samples of the speech span. Tokens come from token(), which numbers words the same way
 * as vocabularyJSON(), so the two must change together. speechStart() feeds both the audio and the
 * reported start time, which keeps them in agreement.
 */
#include "tests/Support/ScriptedConversation.h"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "tests/Support/ScriptedTdtSignal.h"

namespace tamsel::testing {
namespace {

// The recognizer reads a frame's tokens from its first samples; the level stays clear of them.
constexpr std::size_t tokenSamples = 32;
constexpr float speechLevel = 0.9f;

} // namespace

ScriptedConversation::ScriptedConversation(std::vector<std::string> words) : words_(std::move(words)) {}

// The words "hello" and "world" give "1": "▁hello" and "2": "▁world" after the unknown piece at
// "0".
std::string ScriptedConversation::vocabularyJSON() const {
    nlohmann::json vocabulary = nlohmann::json::object();
    vocabulary["0"] = "<unk>";
    for (std::size_t index = 0; index < words_.size(); ++index) {
        vocabulary[std::to_string(index + 1)] = "\u2581" + words_[index];
    }
    return vocabulary.dump();
}

// A word listed twice resolves to its first position.
int ScriptedConversation::token(const std::string& word) const {
    const auto found = std::find(words_.begin(), words_.end(), word);
    if (found == words_.end()) {
        throw std::invalid_argument("no token for \"" + word + "\"");
    }
    return static_cast<int>(found - words_.begin()) + 1;
}

std::vector<float> ScriptedConversation::channel(const std::vector<ScriptedUtterance>& utterances,
                                                 double seconds) const {
    const auto sampleCount = static_cast<std::size_t>(seconds * sampleRate);
    ScriptedTdtSignal signal(sampleCount, signalScale, true);
    for (const ScriptedUtterance& utterance : utterances) {
        const std::size_t first = utterance.step * stepSamples;
        // Checked before any sample is written. An utterance at step 1 starts at 20480 and needs
        // 28672 samples, so 1.792 s of audio is the least that holds it.
        if (utterance.words.size() > maxWords || first + speechSamples > sampleCount) {
            throw std::invalid_argument("the utterance does not fit");
        }
        const auto frame = static_cast<std::int64_t>(first / ScriptedTdtSignal::samplesPerFrame);
        for (std::size_t index = 0; index < utterance.words.size(); ++index) {
            signal.token(frame + static_cast<std::int64_t>(index), token(utterance.words[index]));
        }
        // At step 1 the level runs from 16384 to 28672. Step 0 ends at 8192, so utterances in
        // neighbouring steps stay apart.
        for (std::size_t sample = speechStart(utterance); sample < first + speechSamples; ++sample) {
            if (sample % ScriptedTdtSignal::samplesPerFrame >= tokenSamples) {
                signal.samples()[sample] = speechLevel;
            }
        }
    }
    return signal.samples();
}

std::size_t ScriptedConversation::speechStart(const ScriptedUtterance& utterance) {
    const std::size_t first = utterance.step * stepSamples;
    // The subtraction is unsigned and would wrap at step 0, hence the test first.
    return first < leadInSamples ? 0 : first - leadInSamples;
}

double ScriptedConversation::startSeconds(const ScriptedUtterance& utterance) {
    return static_cast<double>(speechStart(utterance)) / sampleRate;
}

double ScriptedConversation::endSeconds(const ScriptedUtterance& utterance) {
    // The end does not depend on how many words were spoken: step 1 always ends at 1.792 s.
    return static_cast<double>(utterance.step * stepSamples + speechSamples) / sampleRate;
}

} // namespace tamsel::testing
