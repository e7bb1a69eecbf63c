/*
 * Checks the log-mel features of AudioMelSpectrogram against an independent reference: a direct
 * DFT and a Slaney filter bank, both in double precision. Several configurations are run through
 * the flat, transposed and nested outputs, centred or pre-padded. The rest pins down what callers
 * rely on around the numbers: frame counts, padding frames, audio too short for a frame, and
 * pre-emphasis carried from one chunk to the next. In the flat layout a band's frames lie
 * together, and in the transposed one a frame's bands do.
 */
#include "Sonqua/Audio/AudioMelSpectrogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using sonqua::AudioMelSpectrogram;
using LogFloorMode = AudioMelSpectrogram::LogFloorMode;
using PaddingMode = AudioMelSpectrogram::PaddingMode;

// Its logarithm, −24 × ln 2 = −16.6355, is what a frame without energy shows in the standard
// configuration.
constexpr float standardFloor = 0x1p-24f;

// Tests copy one of the constants below and change a field before calling make. The fields are
// handed on by position, so their order in make has to match the constructor's.
struct Configuration {
    int sampleRate;
    int nMels;
    int nFFT;
    int hopLength;
    int winLength;
    float preemph;
    int padTo;
    float logFloor;
    LogFloorMode logFloorMode;
    bool windowPeriodic;

    AudioMelSpectrogram make() const {
        return {sampleRate, nMels, nFFT,     hopLength,    winLength,
                preemph,    padTo, logFloor, logFloorMode, windowPeriodic};
    }
};

constexpr Configuration standard{
    16000, 128, 512, 160, 400, AudioMelSpectrogram::defaultPreemph, 1, standardFloor, LogFloorMode::additive,
    false};
// A diarizer's front end: its own sizes, no pre-emphasis, a clamped floor, a periodic window, and a DFT
// length that is no power of two.
constexpr Configuration diarizer{8000, 23, 200, 80, 200, 0, 1, 1e-10f, LogFloorMode::clamped, true};
// An odd DFT length, whose samples cannot be paired up for a transform of half the length.
constexpr Configuration oddLength{
    16000, 40, 401, 160, 320, AudioMelSpectrogram::defaultPreemph, 1, standardFloor, LogFloorMode::additive,
    false};

// A tone in noise: every band has energy, none drowns in rounding.
std::vector<float> toneInNoise(std::size_t length, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
    std::vector<float> samples(length);
    for (std::size_t i = 0; i < length; ++i) {
        samples[i] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * double(i) / 16000)) +
                     noise(random);
    }
    return samples;
}

// Slaney's filter bank in double precision from the textbook constants.
std::vector<std::vector<double>> referenceFilterbank(const Configuration& config) {
    // Linear up to 1000 Hz at 200 / 3 Hz per mel, which puts 1000 Hz at mel 15; logarithmic above,
    // with 27 mels for each factor of 6.4, so 6400 Hz is mel 42. Both branches give 15 at 1000 Hz,
    // so the scale has no jump.
    const auto hertzToMel = [](double f) {
        return f >= 1000 ? 15 + std::log(f / 1000) / (std::log(6.4) / 27) : f / (200.0 / 3);
    };
    const auto melToHertz = [](double m) {
        return m >= 15 ? 1000 * std::exp((m - 15) * (std::log(6.4) / 27)) : m * (200.0 / 3);
    };
    // A real signal needs only the bins up to half the rate: 257 for a DFT length of 512, 201 for
    // 401.
    const int bins = config.nFFT / 2 + 1;
    const double maxMel = hertzToMel(config.sampleRate / 2.0);
    std::vector<std::vector<double>> filters(config.nMels, std::vector<double>(bins));
    for (int j = 0; j < config.nMels; ++j) {
        // The edges are nMels + 2 points spaced evenly in mels from 0 to half the sample rate, and
        // each triangle's centre is the left edge of the next.
        const double left = melToHertz(maxMel * j / (config.nMels + 1));
        const double centre = melToHertz(maxMel * (j + 1) / (config.nMels + 1));
        const double right = melToHertz(maxMel * (j + 2) / (config.nMels + 1));
        for (int k = 0; k < bins; ++k) {
            const double f = double(config.sampleRate) * k / config.nFFT;
            const double rising = (f - left) / (centre - left);
            const double falling = (right - f) / (right - centre);
            // The smaller of the two slopes draws the triangle, and the maximum with 0 cuts off
            // what lies outside it. A height of 2 / (right − left) gives it an area of 1.
            filters[j][k] = 2 / (right - left) * std::max(0.0, std::min(rising, falling));
        }
    }
    return filters;
}

// The same features in double precision with a direct DFT, as [frame][band].
std::vector<std::vector<double>> referenceFeatures(const Configuration& config,
                                                   const std::vector<float>& audio, bool centred,
                                                   std::int64_t frames) {
    const int bins = config.nFFT / 2 + 1;
    const auto filters = referenceFilterbank(config);
    // A symmetric Hann window reaches zero at both ends, so its period is one less than its
    // length; a periodic one would reach the second zero one sample past its end. A symmetric
    // window of length 1 would divide by zero here, so this reference needs at least 2.
    const int period = config.windowPeriodic ? config.winLength : config.winLength - 1;
    const int pad = centred ? config.nFFT / 2 : 0;
    std::vector<double> signal(audio.size() + 2 * pad, 0.0);
    for (std::size_t k = 0; k < audio.size(); ++k) {
        // Pre-emphasis runs on the audio before padding is considered, with silence assumed ahead
        // of the first sample. That corresponds to the 0 the tests pass as the previous sample.
        signal[pad + k] = audio[k] - double(config.preemph) * (k == 0 ? 0.0 : double(audio[k - 1]));
    }
    // The window sits in the middle of the DFT frame: (512 − 400) / 2 = 56 zeros come before it in
    // the standard configuration.
    const int offset = (config.nFFT - config.winLength) / 2;
    std::vector<std::vector<double>> features;
    for (std::int64_t i = 0; i < frames; ++i) {
        std::vector<double> frame(config.nFFT, 0.0);
        for (int k = 0; k < config.winLength; ++k) {
            const std::size_t at = i * config.hopLength + offset + k;
            // Samples past the end of the signal stay zero, so frames may be asked for beyond the
            // audio.
            if (at < signal.size()) {
                frame[offset + k] = signal[at] * 0.5 * (1 - std::cos(2 * std::numbers::pi * k / period));
            }
        }
        std::vector<double> power(bins);
        for (int k = 0; k < bins; ++k) {
            double re = 0;
            double im = 0;
            for (int n = 0; n < config.nFFT; ++n) {
                // Reducing k × n modulo the DFT length keeps the angle within one turn, where sine
                // and cosine are most accurate, and changes nothing in the result.
                const double angle = -2 * std::numbers::pi * double((k * n) % config.nFFT) / config.nFFT;
                re += frame[n] * std::cos(angle);
                im += frame[n] * std::sin(angle);
            }
            power[k] = re * re + im * im;
        }
        std::vector<double> row(config.nMels);
        for (int j = 0; j < config.nMels; ++j) {
            double energy = 0;
            for (int k = 0; k < bins; ++k) {
                energy += filters[j][k] * power[k];
            }
            // An additive floor raises every energy a little, a clamped one only those below it.
            // With no energy at all, both give the log of the floor.
            row[j] = config.logFloorMode == LogFloorMode::additive
                         ? std::log(energy + config.logFloor)
                         : std::log(std::max(energy, double(config.logFloor)));
        }
        features.push_back(row);
    }
    return features;
}

TEST(AudioMelSpectrogramTest, FrameCountsOfTheStandardConfiguration) {
    auto mel = standard.make();
    struct Case {
        std::size_t samples;
        std::int64_t frames;
    };
    // The count uses the window length, not the DFT length: 50 more samples add a frame.
    for (const Case& item : {Case{16000, 101}, Case{16050, 102}, Case{1, 1}}) {
        const auto flat = mel.computeFlat(toneInNoise(item.samples), 0);
        EXPECT_EQ(flat.melLength, item.frames) << item.samples;
        EXPECT_EQ(flat.numFrames, item.frames) << item.samples;
        EXPECT_EQ(flat.mel.size(), 128u * static_cast<std::size_t>(item.frames)) << item.samples;
        const auto transposed = mel.computeFlatTransposed(toneInNoise(item.samples), 0);
        EXPECT_EQ(transposed.melLength, item.frames) << item.samples;
    }
}

TEST(AudioMelSpectrogramTest, PaddingToAMultipleLeavesTheExtraFramesZero) {
    Configuration config = standard;
    config.padTo = 16;
    auto mel = config.make();
    const auto audio = toneInNoise(16000);
    const auto flat = mel.computeFlat(audio, 0);
    const auto transposed = mel.computeFlatTransposed(audio, 0);
    // melLength counts the frames with content, and numFrames also those added to reach a multiple
    // of 16: 101 becomes 7 × 16 = 112.
    for (const auto* result : {&flat, &transposed}) {
        EXPECT_EQ(result->melLength, 101);
        ASSERT_EQ(result->numFrames, 112);
        ASSERT_EQ(result->mel.size(), 128u * 112u);
    }
    for (std::size_t j = 0; j < 128; ++j) {
        // Frame 100 is the last real one. The flat layout steps over numFrames, padding included,
        // so using melLength as the stride would read the wrong cells.
        EXPECT_NE(flat.mel[j * 112 + 100], 0) << j;
        EXPECT_NE(transposed.mel[100 * 128 + j], 0) << j;
        for (std::size_t i = 101; i < 112; ++i) {
            // Padding is a plain 0, not the log of the floor, which would be about −16.6.
            ASSERT_EQ(flat.mel[j * 112 + i], 0) << "band " << j << " frame " << i;
            ASSERT_EQ(transposed.mel[i * 128 + j], 0) << "band " << j << " frame " << i;
        }
    }
    // A padTo below 1 counts as 1.
    config.padTo = 0;
    EXPECT_EQ(config.make().computeFlat(audio, 0).numFrames, 101);
}

TEST(AudioMelSpectrogramTest, AudioTooShortForAFrameGivesOneFrameOfZeros) {
    auto mel = standard.make();
    // The buffer still holds one frame, so its size alone does not tell that nothing was computed;
    // melLength of 0 does.
    const AudioMelSpectrogram::FlatResult nothing{platform::UninitializedFloats(128, 0.0f), 0, 1};
    const auto expectNothing = [&](const AudioMelSpectrogram::FlatResult& result, const char* what) {
        EXPECT_EQ(result.mel, nothing.mel) << what;
        EXPECT_EQ(result.melLength, 0) << what;
        EXPECT_EQ(result.numFrames, 1) << what;
    };
    expectNothing(mel.computeFlat({}, 0), "empty, computeFlat");
    expectNothing(mel.computeFlatTransposed({}, 0), "empty, computeFlatTransposed");
    // Asking for five frames does not conjure them out of empty audio, unlike audio that yields at
    // least one frame.
    expectNothing(mel.computeFlatTransposed({}, 0, PaddingMode::center, 5), "empty with a count");
    // Pre-padded audio needs a whole DFT frame: (300 − 512) / 160 truncates to −1, no frame.
    expectNothing(mel.computeFlatTransposed(toneInNoise(300), 0, PaddingMode::prePadded), "300 pre-padded");
    expectNothing(mel.computeFlatTransposed(toneInNoise(300), 0, PaddingMode::center, 0), "a count of 0");
    // (400 − 512) / 160 truncates to 0: one frame.
    const auto one = mel.computeFlatTransposed(toneInNoise(400), 0, PaddingMode::prePadded);
    EXPECT_EQ(one.melLength, 1);
    EXPECT_EQ(one.numFrames, 1);
    EXPECT_EQ(one.mel.size(), 128u);
    EXPECT_NE(one.mel, nothing.mel);

    // The nested form returns no rows at all here, where the flat forms return a frame of zeros.
    const auto empty = mel.compute({});
    EXPECT_TRUE(empty.mel.empty());
    EXPECT_EQ(empty.melLength, 0);
}

TEST(AudioMelSpectrogramTest, ExpectedFramesPastTheAudioHoldTheLogOfTheFloor) {
    auto mel = standard.make();
    // 1600 samples give 11 frames when centred; frames from 14 on start past the padded signal.
    const auto centred = mel.computeFlatTransposed(toneInNoise(1600), 0, PaddingMode::center, 20);
    ASSERT_EQ(centred.melLength, 20);
    ASSERT_EQ(centred.numFrames, 20);
    // 2112 pre-padded samples give 11 frames; from frame 14 on the frames start past the audio.
    const auto prePadded = mel.computeFlatTransposed(toneInNoise(2112), 0, PaddingMode::prePadded, 20);
    ASSERT_EQ(prePadded.melLength, 20);
    const float floorLog = std::log(standardFloor);
    EXPECT_NEAR(floorLog, -16.6355, 1e-4);
    for (const auto* result : {&centred, &prePadded}) {
        for (std::size_t i = 14; i < 20; ++i) {
            for (std::size_t j = 0; j < 128; ++j) {
                // Exact, because the energy there is exactly 0 and only the floor goes into the
                // logarithm.
                ASSERT_EQ(result->mel[i * 128 + j], floorLog) << "frame " << i << " band " << j;
            }
        }
        // Frame 5 lies within the audio, so a result that held the floor everywhere would fail.
        EXPECT_GT(result->mel[5 * 128 + 10], -10);
    }
}

TEST(AudioMelSpectrogramTest, HannWindows) {
    const auto symmetric = standard.make().getHannWindow();
    ASSERT_EQ(symmetric.size(), 400u);
    EXPECT_EQ(symmetric[0], 0);
    EXPECT_NEAR(symmetric[399], 0, 1e-6);
    for (std::size_t i = 0; i < 200; ++i) {
        // The symmetric window mirrors about the point between samples 199 and 200, so no sample
        // sits on its peak.
        ASSERT_NEAR(symmetric[i], symmetric[399 - i], 1e-6) << i;
    }
    Configuration config = standard;
    config.windowPeriodic = true;
    const auto periodic = config.make().getHannWindow();
    EXPECT_EQ(periodic[0], 0);
    // With a period of 400 the peak falls on sample 200: 0.5 × (1 − cos π) = 1. The second zero
    // would be sample 400, outside the window, so the last sample stays above 0.
    EXPECT_EQ(periodic[200], 1);
    EXPECT_GT(periodic[399], 0);
    // A one-sample window passes its sample through.
    config = standard;
    // The symmetric formula would divide by a length less one, here 0, so this length needs its
    // own answer.
    config.winLength = 1;
    EXPECT_EQ(config.make().getHannWindow(), std::vector<float>{1});
}

TEST(AudioMelSpectrogramTest, FilterBankFollowsTheSlaneyScaleWithUnitArea) {
    const auto filterbank = standard.make().getFilterbank();
    ASSERT_EQ(filterbank.size(), 128u);
    const auto expected = referenceFilterbank(standard);
    for (std::size_t j = 0; j < 128; ++j) {
        ASSERT_EQ(filterbank[j].size(), 257u);
        for (std::size_t k = 0; k < 257; ++k) {
            ASSERT_NEAR(filterbank[j][k], expected[j][k], 1e-5) << "band " << j << " bin " << k;
        }
    }
    // Slaney normalisation: a triangle's area over frequency is 1; sampled every 31.25 Hz, the wide
    // triangles at the top sum to about 1 / 31.25.
    double area = 0;
    // A high band is used because the lowest triangles are only about 47 Hz wide: one or two bins
    // sample them, and their sum says little about the area.
    for (float weight : filterbank[120]) {
        area += weight * 31.25;
    }
    EXPECT_NEAR(area, 1, 0.01);
}

TEST(AudioMelSpectrogramTest, ValuesMatchADoublePrecisionDirectTransformInBothLayouts) {
    // The three DFT lengths are a power of two, an even number that is none, and an odd number, so
    // each kind of transform is compared with the same direct sum.
    for (const Configuration& config : {standard, diarizer, oddLength}) {
        auto mel = config.make();
        const auto audio = toneInNoise(4000);
        const auto flat = mel.computeFlat(audio, 0);
        const auto transposed = mel.computeFlatTransposed(audio, 0);
        ASSERT_EQ(flat.melLength, transposed.melLength);
        const auto expected = referenceFeatures(config, audio, true, flat.melLength);
        // These configurations have a padTo of 1, so numFrames equals melLength and the reference
        // has a row for every frame.
        const auto frames = static_cast<std::size_t>(flat.numFrames);
        const auto bands = static_cast<std::size_t>(config.nMels);
        for (std::size_t i = 0; i < frames; ++i) {
            for (std::size_t j = 0; j < bands; ++j) {
                ASSERT_NEAR(flat.mel[j * frames + i], expected[i][j], 1e-3) << "frame " << i << " band " << j;
                ASSERT_NEAR(transposed.mel[i * bands + j], expected[i][j], 1e-3)
                    << "frame " << i << " band " << j;
            }
        }
        // Pre-padded frames are the centred ones shifted by half a DFT frame.
        const auto prePadded = mel.computeFlatTransposed(audio, 0, PaddingMode::prePadded);
        const auto expectedPrePadded = referenceFeatures(config, audio, false, prePadded.melLength);
        for (std::size_t i = 0; i < static_cast<std::size_t>(prePadded.melLength); ++i) {
            for (std::size_t j = 0; j < bands; ++j) {
                ASSERT_NEAR(prePadded.mel[i * bands + j], expectedPrePadded[i][j], 1e-3)
                    << "frame " << i << " band " << j;
            }
        }
    }
}

TEST(AudioMelSpectrogramTest, TheLastSampleOfTheChunkBeforeCarriesPreEmphasisAcrossTheSeam) {
    auto mel = standard.make();
    // The first chunk decays by the pre-emphasis factor, so that once pre-emphasised it is exactly
    // zero where the second chunk's frames reach back: the joined audio then looks to those frames
    // like the second chunk's own zero padding, except for the sample at the seam.
    std::vector<float> first(320, 0.0f);
    // The single jump lies ahead of the window of the second chunk's first frame, which reaches
    // back to sample 120 of the joined audio: 320 − 256 + 56.
    first[64] = 1200;
    for (std::size_t k = 65; k < first.size(); ++k) {
        first[k] = AudioMelSpectrogram::defaultPreemph * first[k - 1];
    }
    const auto second = toneInNoise(3000);
    std::vector<float> joined = first;
    joined.insert(joined.end(), second.begin(), second.end());

    const auto whole = mel.computeFlatTransposed(joined, 0);
    // The previous chunk's last sample takes the place of the silence otherwise assumed before the
    // first one. A caller who feeds audio in chunks has to pass it on with each call.
    const auto carried = mel.computeFlatTransposed(second, first.back());
    const auto fresh = mel.computeFlatTransposed(second, 0);
    // 3320 joined samples give 22 frames and 3000 give 20.
    ASSERT_EQ(whole.melLength, carried.melLength + 2);
    // The second chunk starts two hops into the joined audio.
    const platform::UninitializedFloats wholeFromTheSeam(whole.mel.begin() + 2 * 128, whole.mel.end());
    EXPECT_EQ(carried.mel, wholeFromTheSeam);
    // With 0 passed instead, the first sample keeps its full value and the frames touching it
    // change.
    EXPECT_NE(fresh.mel, wholeFromTheSeam);
}

TEST(AudioMelSpectrogramTest, ComputeFramesFromTheStartWithoutPaddingOrPreEmphasis) {
    Configuration config = standard;
    auto mel = config.make();
    // 300 samples are short of the window by less than a hop: still one frame.
    const auto shortAudio = mel.compute(toneInNoise(300));
    ASSERT_EQ(shortAudio.melLength, 1);
    ASSERT_EQ(shortAudio.mel.size(), 1u);
    ASSERT_EQ(shortAudio.mel[0].size(), 128u);
    // The nested result is indexed as [0][band][frame], with an outer dimension of one.
    EXPECT_EQ(shortAudio.mel[0][0].size(), 1u);
    EXPECT_TRUE(mel.compute(toneInNoise(79)).mel.empty());

    // Its frames are those of an unpadded front end without pre-emphasis whose window sits at the
    // start of the DFT frame: here window and DFT have one length, so that is the pre-padded form.
    config.preemph = 0;
    // A window as long as the DFT leaves no room for centring, so the offset between the two forms
    // disappears.
    config.winLength = 512;
    auto plain = config.make();
    const auto audio = toneInNoise(2000);
    const auto rows = plain.compute(audio);
    const auto frames = plain.computeFlatTransposed(audio, 0, PaddingMode::prePadded);
    ASSERT_EQ(rows.melLength, frames.melLength);
    for (std::size_t i = 0; i < static_cast<std::size_t>(rows.melLength); ++i) {
        for (std::size_t j = 0; j < 128; ++j) {
            ASSERT_NEAR(rows.mel[0][j][i], frames.mel[i * 128 + j], 1e-4) << "frame " << i << " band " << j;
        }
    }
}

TEST(AudioMelSpectrogramTest, RefusesSizesOutsideItsContract) {
    const auto withSizes = [](int sampleRate, int nMels, int nFFT, int hopLength, int winLength) {
        Configuration config = standard;
        config.sampleRate = sampleRate;
        config.nMels = nMels;
        config.nFFT = nFFT;
        config.hopLength = hopLength;
        config.winLength = winLength;
        return config;
    };
    // Each size is tried at 0, then a window one sample longer than the DFT, then a negative DFT
    // length. The row with a DFT length of 0 also has a window of 0, so that its window is not
    // longer than its DFT.
    for (const Configuration& config :
         {withSizes(0, 128, 512, 160, 400), withSizes(16000, 0, 512, 160, 400),
          withSizes(16000, 128, 0, 160, 0), withSizes(16000, 128, 512, 0, 400),
          withSizes(16000, 128, 512, 160, 0), withSizes(16000, 128, 512, 160, 513),
          withSizes(16000, 128, -512, 160, 400)}) {
        EXPECT_THROW(config.make(), std::invalid_argument)
            << config.sampleRate << " " << config.nMels << " " << config.nFFT << " " << config.hopLength
            << " " << config.winLength;
    }
    // The limit itself is allowed: a window exactly as long as the DFT.
    const auto mel = withSizes(16000, 128, 512, 160, 512).make();
    EXPECT_EQ(mel.nFFT(), 512);
    EXPECT_EQ(mel.hopLength(), 160);
    EXPECT_EQ(mel.winLength(), 512);
}

} // namespace
