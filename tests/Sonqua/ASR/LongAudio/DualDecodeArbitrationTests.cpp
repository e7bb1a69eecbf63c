/*
 * Checks how one of three layouts, A, B or C, is chosen for decoding a long recording, first as
 * bare arithmetic and then through the whole call. The arithmetic part hands hand-made token
 * counts and confidence sums to decide and compares the choice and the log line built from it. The
 * end-to-end part turns a script into a signal, decodes it through a helper that gathers result,
 * progress and log, and expects the script's ids back. The last part starts with a stop already
 * requested and expects an exception in place of a result.
 */
#include "Sonqua/ASR/LongAudio/DualDecodeArbitration.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "Platform/Foundation/CancellationError.h"
#include "tests/Sonqua/ASR/LongAudio/LongAudioScript.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"

namespace {

namespace dual = sonqua::DualDecodeArbitration;
using dual::Layout;
using dual::ProbeFigures;
using tamsel::testing::LongAudioRecognizer;
using tamsel::testing::LongAudioScript;
using tamsel::testing::RecognizerLog;

const char* name(Layout layout) {
    return layout == Layout::A ? "A" : layout == Layout::B ? "B" : "C";
}

TEST(DualDecodeArbitrationTest, TheRuleChoosesALayoutFromTheProbeFigures) {
    struct Case {
        const char* name;
        ProbeFigures figures;
        Layout choice;
    };
    // nA = 100 with a mean confidence of 0.80 throughout.
    const auto figures = [](std::int64_t nB, float meanB, std::int64_t nC, float meanC,
                            std::int64_t agreeing) {
        // ProbeFigures holds confidence sums, not means, so each mean is multiplied by its count:
        // 0.82 over 120 tokens goes in as 98.4.
        return ProbeFigures{
            100, nB, nC, 80.0f, meanB * static_cast<float>(nB), meanC * static_cast<float>(nC), agreeing};
    };
    // Counts are judged relative to A's 100 tokens. For C, 120 tokens (1.2) pass and 114 (1.14) do
    // not; for B, 80 pass while 95 and 50 fall outside on either side. A is the result whenever
    // neither C nor B qualifies.
    const Case cases[] = {
        {"C: more tokens, agreeing, as confident", figures(100, 0.8f, 120, 0.82f, 80), Layout::C},
        {"C outside the confidence band: the B tests decide", figures(100, 0.8f, 120, 0.84f, 80), Layout::A},
        {"C with too little agreement", figures(80, 0.85f, 120, 0.82f, 74), Layout::B},
        {"C with too few tokens", figures(100, 0.8f, 114, 0.8f, 100), Layout::A},
        {"B: fewer tokens, more confident", figures(80, 0.85f, 100, 0.8f, 100), Layout::B},
        {"B with too many tokens", figures(95, 0.85f, 100, 0.8f, 100), Layout::A},
        {"B with too few tokens", figures(50, 0.85f, 100, 0.8f, 100), Layout::A},
        {"B within the margin", figures(80, 0.8005f, 100, 0.8f, 100), Layout::A},
        {"B with nothing", figures(0, 0, 100, 0.8f, 100), Layout::A},
        {"A yielded nothing", ProbeFigures{0, 80, 200, 0, 70, 180, 0}, Layout::A},
    };
    // One side is made a std::string so that the letters are compared as text, not as pointers.
    for (const Case& c : cases)
        EXPECT_EQ(name(dual::decide(c.figures).choice), std::string(name(c.choice))) << c.name;

    // With no tokens at all a mean is minus infinity, and the ratios over A's zero count read 1.0.
    const ProbeFigures none;
    const auto decision = dual::decide(none);
    EXPECT_EQ(decision.probeLine(none), "[dual-decode probe] A=(n=0, conf=-inf) B=(n=0, conf=-inf) C=(n=0, "
                                        "conf=-inf) B/A=1.0 C/A=1.0 C-agree=1.0 -> A");
    // Agreement is a share of A's tokens, not of C's: 80 of 100 gives 0.8.
    const ProbeFigures chosen = figures(100, 0.8f, 120, 0.82f, 80);
    EXPECT_EQ(dual::decide(chosen).probeLine(chosen),
              "[dual-decode probe] A=(n=100, conf=0.8) B=(n=100, conf=0.8) "
              "C=(n=120, conf=0.82) B/A=1.0 C/A=1.2 C-agree=0.8 -> C");
    // Here only B is empty, so its ratio is a real 0 / 100 and not the 1.0 used when A is empty.
    const ProbeFigures noB = figures(0, 0, 100, 0.8f, 100);
    EXPECT_EQ(dual::decide(noB).meanB, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(dual::decide(noB).ratioB, 0.0f);
}

struct Decoded {
    sonqua::ASRResult result;
    std::vector<double> progress;
    std::vector<std::string> log;
};

// The only worker is the manager itself. An exception leaves no Decoded behind, so its progress
// and log are lost to the caller.
Decoded decode(const LongAudioScript& script, std::stop_token stop = {}) {
    RecognizerLog log("ChunkProcessor");
    LongAudioRecognizer recognizer;
    const auto processor = tamsel::testing::processorFor(script.signal());
    const sonqua::AsrManager* workers[] = {&recognizer.manager};
    Decoded run;
    run.result = dual::processWithDualDecodeArbitration(
        processor, recognizer.manager, workers, 2, 240000, platform::SystemClock::shared()->now(),
        [&](double fraction) { run.progress.push_back(fraction); }, std::nullopt, stop);
    run.log = log.messages();
    return run;
}

TEST(DualDecodeArbitrationTest, ARecordingIsProbedThenDecodedWithTheChosenLayout) {
    struct Case {
        std::int64_t seconds;
        std::vector<double> progress;
    };
    // 20 s: two windows, so the probe is window 1 alone; 60 s: five, the probe covers windows 1 to 3.
    for (const Case& c : {Case{20, {0.5, 1.0}}, Case{60, {0.2, 0.8, 1.0}}}) {
        // With five windows each is worth 0.2, so the step from 0.2 to 0.8 equals the share of the
        // three probed ones.
        const LongAudioScript script = LongAudioScript::sentences(c.seconds);
        const Decoded run = decode(script);
        EXPECT_EQ(run.progress, c.progress) << c.seconds;
        ASSERT_TRUE(run.result.tokenTimings);
        std::vector<int> ids;
        for (const auto& timing : *run.result.tokenTimings)
            ids.push_back(static_cast<int>(timing.tokenId));
        EXPECT_EQ(ids, script.ids()) << c.seconds;
        EXPECT_DOUBLE_EQ(run.result.duration, static_cast<double>(c.seconds));
        // Guards back() below, which also requires the probe line to be the last message logged.
        ASSERT_FALSE(run.log.empty());
        EXPECT_TRUE(run.log.back().starts_with("[dual-decode probe] A=(n=")) << run.log.back();
    }
}

TEST(DualDecodeArbitrationTest, ACancelledProbeEndsTheCallBeforeItsLine) {
    std::stop_source source;
    // Stopping before the call makes the outcome independent of timing.
    source.request_stop();
    RecognizerLog log("ChunkProcessor");
    EXPECT_THROW(decode(LongAudioScript::sentences(60), source.get_token()), platform::CancellationError);
    for (const std::string& line : log.messages())
        EXPECT_FALSE(line.starts_with("[dual-decode probe]")) << line;
}

} // namespace
