#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/ASR/LongAudio/ClampedSampleReader.h"
#include "Sonqua/ASR/LongAudio/SeamPlanner.h"
#include "Sonqua/Audio/ArrayAudioSampleSource.h"

namespace sonqua {
namespace {

constexpr std::int64_t rate = 16000;
constexpr std::int64_t frame = 1280;
constexpr std::int64_t window = 10 * rate;

struct Quiet {
    double from;
    double to;
};

// A 300 Hz tone, loud as speech, silent in `quiet` and after `speechSeconds`.
std::vector<float> toneWithQuiet(double seconds, const std::vector<Quiet>& quiet, double speechSeconds) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        bool silent = t >= speechSeconds;
        for (const Quiet& q : quiet) {
            silent = silent || (t >= q.from && t < q.to);
        }
        samples[i] = silent ? 0.0f : static_cast<float>(0.3 * std::sin(2 * M_PI * 300 * t));
    }
    return samples;
}

std::vector<PlannedWindow> plan(const std::vector<float>& samples, double speechSeconds, bool padded = false,
                                std::int64_t windowSamples = window) {
    const ArrayAudioSampleSource source(samples);
    const ClampedSampleReader reader(source, static_cast<std::int64_t>(samples.size()));
    return SeamPlanner(reader).plan(windowSamples, static_cast<std::int64_t>(speechSeconds * rate), padded);
}

// What holds for every plan: windows no longer than the model's, own stretches that meet and cover the
// recording, each window reading all of its own stretch up to the speech's end.
void expectCovers(const std::vector<PlannedWindow>& windows, std::int64_t total, std::int64_t speechEnd,
                  const std::string& name) {
    ASSERT_FALSE(windows.empty()) << name;
    EXPECT_EQ(windows.front().ownStart, 0) << name;
    EXPECT_EQ(windows.back().ownEnd, total) << name;
    EXPECT_EQ(windows.back().readEnd, speechEnd) << name;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const PlannedWindow& w = windows[i];
        EXPECT_LE(w.readEnd - w.readStart, window) << name << ", window " << i;
        EXPECT_EQ(w.readStart % frame, 0) << name << ", window " << i;
        EXPECT_LE(w.readStart, w.ownStart) << name << ", window " << i;
        if (i + 1 < windows.size()) {
            EXPECT_EQ(w.ownEnd, windows[i + 1].ownStart) << name << ", window " << i;
            EXPECT_GE(w.readEnd, w.ownEnd) << name << ", window " << i;
            EXPECT_LT(w.ownStart, w.ownEnd) << name << ", window " << i;
        }
    }
}

TEST(SeamPlannerTest, SeamsGoInTheMiddleOfAPauseNearTheWindowsReach) {
    // Pauses of 0.6 s at 8 s and 17 s, and a shorter one nearer the first window's reach that is still a
    // pause; a gap of 0.1 s between words is not.
    const std::vector<Quiet> pauses{{5.0, 5.1}, {8.0, 8.6}, {9.0, 9.3}, {17.0, 17.6}};
    const std::vector<float> samples = toneWithQuiet(26, pauses, 25);
    const std::vector<PlannedWindow> windows = plan(samples, 25);
    expectCovers(windows, 26 * rate, 25 * rate, "pauses");
    ASSERT_EQ(windows.size(), 3u);
    // The longest pause within reach, not the latest.
    EXPECT_EQ(windows[1].ownStart, 104 * frame); // 8.32 s, the frame nearest 8.3 s
    // The second pause runs past that window's reach (17.36 s): its middle, 17.3 s, a frame inside the reach.
    EXPECT_EQ(windows[2].ownStart, 216 * frame);
    for (std::size_t i = 1; i < windows.size(); ++i) {
        const double seam = static_cast<double>(windows[i].ownStart) / rate;
        EXPECT_TRUE(windows[i].startsInPause) << i;
        // The window before decodes none of the speech after the pause; the next one hears the last word
        // before it.
        EXPECT_LE(windows[i - 1].readEnd, static_cast<std::int64_t>((seam + 0.3) * rate)) << i;
        EXPECT_EQ(windows[i].ownStart - windows[i].readStart, SeamPlanner::leadInFrames * frame) << i;
    }
}

TEST(SeamPlannerTest, InContinuousSpeechTheWindowsOverlapAroundTheQuietestPoint) {
    // Gaps of 60 ms every 1.1 s and one of 0.1 s at 8.75 s: none is a pause, the widest is the quietest.
    std::vector<Quiet> gaps;
    for (double t = 0.5; t < 25; t += 1.1) {
        gaps.push_back({t, t + 0.06});
    }
    gaps.push_back({8.75, 8.85});
    const std::vector<float> samples = toneWithQuiet(25, gaps, 25);
    const std::vector<PlannedWindow> windows = plan(samples, 25);
    expectCovers(windows, 25 * rate, 25 * rate, "continuous");
    ASSERT_GE(windows.size(), 3u);
    EXPECT_FALSE(windows[1].startsInPause);
    EXPECT_NEAR(static_cast<double>(windows[1].ownStart) / rate, 8.8, 0.08);
    for (std::size_t i = 1; i < windows.size(); ++i) {
        EXPECT_EQ(windows[i - 1].readEnd - windows[i].ownStart, SeamPlanner::overlapFrames * frame) << i;
        EXPECT_EQ(windows[i].ownStart - windows[i].readStart, SeamPlanner::overlapFrames * frame) << i;
    }
}

TEST(SeamPlannerTest, TheSilenceAfterTheSpeechIsNotReadAndAPaddedLastWindowIsWhole) {
    const std::vector<float> samples = toneWithQuiet(40, {{8.0, 8.6}}, 14.5);
    // Two windows, the second ending with the speech; its own stretch runs to the end of the recording.
    const std::vector<PlannedWindow> windows = plan(samples, 14.5);
    expectCovers(windows, 40 * rate, static_cast<std::int64_t>(14.5 * rate), "speech end");
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[1].readStart, windows[1].ownStart - SeamPlanner::leadInFrames * frame);

    // Where every pass costs a whole window, the last one hears as much before its seam as fits, and no more.
    const std::vector<PlannedWindow> padded = plan(samples, 14.5, true);
    expectCovers(padded, 40 * rate, static_cast<std::int64_t>(14.5 * rate), "padded");
    ASSERT_EQ(padded.size(), 2u);
    EXPECT_EQ(padded[1].ownStart, windows[1].ownStart);
    EXPECT_GT(padded[1].readEnd - padded[1].readStart, window - frame);

    // Speech that one window holds is one window.
    const std::vector<PlannedWindow> one = plan(toneWithQuiet(12, {}, 9.5), 9.5);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], (PlannedWindow{0, static_cast<std::int64_t>(9.5 * rate), 0, 12 * rate, false}));
}

TEST(SeamPlannerTest, SpeechJustOverAWindowGoesInTwoLongerWindowsWhereverTheSeamFalls) {
    constexpr std::int64_t longest = 14 * rate;
    struct Case {
        double speechSeconds;
        // 0: the configured window.
        std::size_t windows;
    };
    // Up to a window, the window; a little over it, two windows where the configured ones may take three;
    // beyond what two of the longest take, the configured window.
    const std::vector<Case> cases{{9, 1}, {16, 2}, {19, 2}, {30, 0}};
    std::vector<Quiet> gaps;
    for (double t = 0.5; t < 30; t += 1.1) {
        gaps.push_back({t, t + 0.06});
    }
    const std::vector<std::pair<const char*, std::vector<Quiet>>> speech{
        {"continuous", gaps}, {"pauses", {{6.2, 6.8}, {11.5, 12.1}, {19.0, 19.6}, {24.4, 25.0}}}};
    for (const Case& c : cases) {
        const auto speechEnd = static_cast<std::int64_t>(c.speechSeconds * rate);
        const std::int64_t chosen = SeamPlanner::twoWindowsSamples(window, longest, speechEnd);
        EXPECT_EQ(chosen % frame, 0) << c.speechSeconds;
        EXPECT_GE(chosen, window) << c.speechSeconds;
        EXPECT_LE(chosen, longest) << c.speechSeconds;
        for (const auto& [name, quiet] : speech) {
            const std::vector<float> samples = toneWithQuiet(30, quiet, c.speechSeconds);
            const std::vector<PlannedWindow> windows = plan(samples, c.speechSeconds, false, chosen);
            if (c.windows > 0) {
                EXPECT_EQ(windows.size(), c.windows) << name << ", " << c.speechSeconds << " s";
            } else {
                EXPECT_EQ(chosen, window) << c.speechSeconds;
            }
            EXPECT_LE(windows.size(), plan(samples, c.speechSeconds).size()) << name << ", " << c.speechSeconds;
            for (const PlannedWindow& w : windows) {
                EXPECT_LE(w.readEnd - w.readStart, chosen) << name << ", " << c.speechSeconds << " s";
            }
        }
    }
    // Where the longest window is no longer, the configured one.
    EXPECT_EQ(SeamPlanner::twoWindowsSamples(window, window, 16 * rate), window);
}

} // namespace
} // namespace sonqua
