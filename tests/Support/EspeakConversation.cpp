/*
 * Makes a two-speaker conversation with known turn times by having espeak-ng speak each scripted
 * line and sox turn it into raw 16 kHz mono floats. Each turn is read back, trimmed to its audible
 * part and appended to one growing sample buffer, followed by silence. Turn times come from the
 * buffer's length before and after the append, so they match the samples exactly. Any turn that
 * fails makes the whole result empty.
 */
#include "tests/Support/EspeakConversation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/TestFiles.h"

namespace tamsel::testing {

namespace fs = std::filesystem;

namespace {

// Must agree with the rate given to sox below. Being a double, it keeps the fractions when sample
// counts are divided into seconds.
constexpr double sampleRate = 16000;

// `speaker` is the index into the voices, pitches and speeds below.
struct Line {
    int speaker;
    const char* text;
};

// Turns of 3 to 15 seconds, the two speakers alternating.
const Line lines[] = {
    {0, "Good morning. I went through the budget numbers last night, and I think we have a problem with the "
        "travel line."},
    {1, "Really? I thought travel was the one thing we had under control this quarter."},
    {0, "So did I, but the conference in Denver cost twice what we planned, mostly because the hotel "
        "prices went up at the last minute and we booked late."},
    {1, "That is annoying. Can we move some money over from the training budget?"},
    {0, "Maybe. The training budget has some room, since two of the courses were cancelled in the spring."},
    {1, "Then let us do that, and write a short note to finance explaining why the travel line went over. "
        "They will ask anyway, and it is better if they hear it from us first."},
    {0, "Agreed. I can draft the note today and send it to you before lunch."},
    {1, "Perfect. While you are at it, could you also check whether the new laptops were charged to our "
        "department or to the shared services account? Last time they ended up in the wrong place."},
    {0, "I will check. I remember the invoice came in last week, but I did not look at the account code."},
    {1, "Thanks. And one more thing, the team dinner. Are we still doing it on Friday?"},
    {0, "Yes, Friday at seven, at the Italian place near the station. I booked a table for twelve people."},
    {1, "Great, I will tell everyone. Should we invite the two new people from the design team as well? "
        "They started on Monday and hardly know anyone yet."},
    {0, "Good idea. I will call the restaurant and ask whether they can give us a table for fourteen "
        "instead."},
    {1, "Lovely. Then I think we are done for now. See you this afternoon at the planning meeting."},
    {0, "See you then. And thanks again for looking at the numbers with me."},
};

// Pitch and voice of each speaker: a low male and a high female voice.
const char* const voices[] = {"en-us+m3", "en-us+f4"};
const char* const pitches[] = {"20", "90"};
const char* const speeds[] = {"150", "165"};

// The bytes are taken as floats in the machine's own byte order. A remainder too short for a float
// is dropped: 10 bytes give 2 samples.
std::vector<float> readRaw(const fs::path& file) {
    const std::string bytes = readFile(file);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

// The stretch of `samples` where the voice is heard: from the first to the last sample above 2% of
// the loudest.
std::vector<float> heard(const std::vector<float>& samples) {
    float peak = 0;
    for (const float sample : samples) {
        peak = std::max(peak, std::abs(sample));
    }
    // With a peak of 0.5, samples beyond 0.01 either way count as loud. In pure silence the limit
    // is 0 and nothing exceeds it.
    const auto loud = [peak](float sample) { return std::abs(sample) > 0.02f * peak; };
    const auto first = std::ranges::find_if(samples, loud);
    // base() of the reverse iterator points one past the last loud sample, so the range includes
    // that sample, and quiet stretches inside it stay. With nothing loud, `first` is the end and
    // `last` the beginning, which gives the empty result.
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    return first < last ? std::vector<float>(first, last) : std::vector<float>{};
}

} // namespace

EspeakConversation EspeakConversation::make(const fs::path& folder) {
    EspeakConversation conversation;
    // Silences between turns, varied so that no rhythm lines up with a window.
    const double gaps[] = {0.9, 1.3, 0.8, 1.6, 1.1, 0.7, 1.4, 1.0, 1.2, 0.8, 1.5, 0.9, 1.1, 0.8, 1.3};
    std::size_t index = 0;
    // Half a second of silence, 8000 samples, comes before the first turn.
    conversation.samples.assign(static_cast<std::size_t>(0.5 * sampleRate), 0.0f);
    for (const Line& line : lines) {
        const fs::path wav = folder / ("turn" + std::to_string(index) + ".wav");
        const fs::path raw = folder / ("turn" + std::to_string(index) + ".f32");
        // Both programs must succeed, in this order, as sox reads the file espeak-ng wrote.
        if (!runToSuccess({"espeak-ng", "-v", voices[line.speaker], "-p", pitches[line.speaker], "-s",
                           speeds[line.speaker], "-w", wav.string(), line.text}) ||
            !runToSuccess({"sox", wav.string(), "-r", "16000", "-c", "1", "-e", "floating-point", "-b", "32",
                           "-t", "raw", raw.string()})) {
            return {};
        }
        const std::vector<float> speech = heard(readRaw(raw));
        if (speech.empty()) {
            return {};
        }
        // The start is taken before the speech goes in and the end before the gap does. If the
        // first turn has 32000 samples, it runs from 0.5 to 2.5 seconds, and after the gap of 0.9
        // the second starts at 3.4.
        const double start = static_cast<double>(conversation.samples.size()) / sampleRate;
        conversation.samples.insert(conversation.samples.end(), speech.begin(), speech.end());
        const double end = static_cast<double>(conversation.samples.size()) / sampleRate;
        conversation.turns.push_back({line.speaker, start, end});
        // The last turn gets a silence after it too. The remainder keeps the index within the gaps
        // should there be more lines than gaps.
        conversation.samples.insert(conversation.samples.end(),
                                    static_cast<std::size_t>(gaps[index % std::size(gaps)] * sampleRate),
                                    0.0f);
        ++index;
    }
    return conversation;
}

} // namespace tamsel::testing
