/*
 * Makes recordings from synthesized sentences and keeps them as raw float32 files. paragraphs(),
 * speech() and utterance() join spoken samples with silence, counting time at 16 kHz, and return
 * an empty vector when the synthesis gives nothing, which callers must check. write() and read()
 * mirror each other; the file has no header, so its reader has to know the rate and the format.
 */
#include "bench/RealAsr/RealSpeech.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/Support/SpokenSpeech.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::bench {

namespace {

// Converts seconds to sample counts here. Spoken samples are joined as they come, with no
// resampling, so they must have this rate already.
constexpr std::size_t sampleRate = 16000;

// Plain prose of the kind a meeting or a long dictation holds.
const std::vector<std::string>& prose() {
    static const std::vector<std::string> paragraphs{
        "The quarterly review starts with the numbers from the northern region, which grew faster than we "
        "expected. Most of that growth came from two new customers who signed in the spring.",
        "Our support team answered almost every ticket within a day, even during the busy weeks before the "
        "holidays. We still want to shorten the wait for the first reply on weekends.",
        "The new warehouse opened on time, but the loading bays were too narrow for the largest trucks. The "
        "builders will widen two of them next month, and deliveries will move there afterwards.",
        "Marketing would like to run a small trial in three cities before the national campaign. The trial "
        "would last six weeks and cost about a tenth of the full budget.",
        "Several people asked whether the office will stay open in August. It will, although the cafeteria "
        "closes for two weeks while the kitchen is repaired.",
        "The training sessions for the new accounting software are planned for the second half of October. "
        "Everyone who approves invoices should attend at least one of them.",
        "Finally, we should thank the volunteers who organised the summer picnic in the park. More than two "
        "hundred people came, and the weather was kind to us for once.",
        "After the break we will look at the hiring plan for next year and the open positions in the design "
        "team. Please bring your questions about the budget to that part of the meeting.",
    };
    return paragraphs;
}

std::vector<float> silence(double seconds) {
    // A fraction of a sample is dropped; 0.9 s gives 14400 zeros.
    return std::vector<float>(static_cast<std::size_t>(seconds * sampleRate), 0.0f);
}

} // namespace

const std::filesystem::path& RealSpeech::scratch() {
    // Static, so one folder serves the whole program and the returned reference stays valid
    // between benchmarks.
    static const testing::TemporaryDirectory folder;
    return folder.path();
}

std::vector<float> RealSpeech::paragraphs(const std::filesystem::path& scratch, double seconds) {
    const auto target = static_cast<std::size_t>(seconds * sampleRate);
    std::vector<std::vector<float>> spoken;
    for (const std::string& paragraph : prose()) {
        // Every paragraph is spoken up front, even for a short recording, so the loop below can
        // repeat them without synthesizing again. One that fails discards the whole recording.
        spoken.push_back(testing::spokenSamplesTrimmed(scratch, paragraph));
        if (spoken.back().empty()) {
            return {};
        }
    }
    const std::vector<float> pause = silence(0.9);
    std::vector<float> samples = silence(0.3);
    // The paragraphs again from the first when the recording is longer than all of them.
    for (std::size_t next = 0;; ++next) {
        const std::vector<float>& paragraph = spoken[next % spoken.size()];
        // Only whole paragraphs go in. For 20 s the target is 320000 samples: with 200000 so far
        // and a next paragraph of 150000, the sum of 350000 is too long and the loop ends, without
        // trying a shorter one. The pause is not part of this test, so the samples can pass the
        // target by up to one pause.
        if (samples.size() + paragraph.size() > target) {
            break;
        }
        samples.insert(samples.end(), paragraph.begin(), paragraph.end());
        samples.insert(samples.end(), pause.begin(), pause.end());
    }
    // Makes the length exact without cutting a word: it fills up with silence, 120000 zeros in the
    // example above, or trims the end of the last pause.
    samples.resize(target, 0.0f);
    return samples;
}

std::vector<float> RealSpeech::speech(const std::filesystem::path& scratch, double seconds) {
    const auto target = static_cast<std::size_t>(seconds * sampleRate);
    std::vector<float> samples = silence(0.3);
    const std::vector<float> pause = silence(0.4);
    // Unlike paragraphs(), this synthesizes as it goes: a short recording costs only the
    // paragraphs it needs, but one that comes round again is spoken again.
    for (std::size_t next = 0; samples.size() < target; ++next) {
        const std::string& paragraph = prose()[next % prose().size()];
        const std::vector<float> spoken = testing::spokenSamplesTrimmed(scratch, paragraph);
        if (spoken.empty()) {
            return {};
        }
        samples.insert(samples.end(), spoken.begin(), spoken.end());
        samples.insert(samples.end(), pause.begin(), pause.end());
    }
    // The samples have reached the target by now, so this only cuts, possibly in the middle of a
    // word.
    samples.resize(target);
    return samples;
}

std::vector<float> RealSpeech::utterance(const std::filesystem::path& scratch) {
    return utterance(
        scratch,
        "Please move the design review to Thursday afternoon, and invite the whole team to join us there.");
}

std::vector<float> RealSpeech::utterance(const std::filesystem::path& scratch, const std::string& sentence) {
    const std::vector<float> speech = testing::spokenSamplesTrimmed(scratch, sentence);
    // Tested before silence is added; otherwise a failed synthesis would come back as 0.6 s of
    // silence and not as the empty vector callers look for.
    if (speech.empty()) {
        return {};
    }
    std::vector<float> samples = silence(0.3);
    samples.insert(samples.end(), speech.begin(), speech.end());
    const std::vector<float> after = silence(0.3);
    samples.insert(samples.end(), after.begin(), after.end());
    return samples;
}

void RealSpeech::write(const std::vector<float>& samples, const std::filesystem::path& file) {
    // Truncated, so a shorter recording leaves no tail of a longer one written to the same file
    // before. The floats go out in the machine's own byte order, 64000 bytes for each second.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(samples.data()),
              static_cast<std::streamsize>(samples.size() * sizeof(float)));
}

std::vector<float> RealSpeech::read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Whole floats only: 10 bytes give 2 samples and the last 2 bytes are dropped. A file that
    // cannot be opened gives no samples, the same as an empty one.
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

} // namespace tamsel::bench
