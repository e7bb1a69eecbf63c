/*
 * Checks the arithmetic that joins the synthesis models: token durations from logits, the
 * alignment matrix built from those durations, the spreading of token features over frames, the
 * blending of style vectors, and the noise levels of the diffusion sampler. Durations feed
 * buildAlignmentMatrix(), whose matrix in turn feeds matmulAligned(). The matrices are flat and
 * row-major, so their dimensions travel as separate arguments, and sizes that do not agree are
 * refused by an exception.
 */
#include "Sonqua/TTS/StyleTTS2/StyleTTS2GlueOps.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ML/MultiArray.h"
#include "Sonqua/Shared/ML/MultiArrayFloats.h"
#include "Sonqua/TTS/StyleTTS2/StyleTTS2DiffusionSchedule.h"
#include "Sonqua/TTS/StyleTTS2Error.h"
#include "tests/Support/FakeModelBackend.h"

namespace sonqua {
namespace {

namespace Glue = StyleTTS2GlueOps;
using platform::MultiArrayDataType;

std::shared_ptr<platform::MultiArray> logits(std::vector<std::size_t> shape, std::vector<double> values) {
    return tamsel::testing::FakeModelBackend::array(MultiArrayDataType::float32, std::move(shape), values);
}

// x with sigmoid(x) = p.
double logit(double p) {
    return std::log(p / (1 - p));
}

TEST(StyleTTS2GlueOpsTest, DurationsAreRoundedSigmoidSumsOfAtLeastOne) {
    struct Case {
        std::vector<std::size_t> shape;
        std::vector<double> values;
        std::vector<std::int64_t> durations;
    };
    // Each row of C logits belongs to one token. Zeros give 3 × 0.5 = 1.5, rounded to 2; logits of
    // -50 sum to almost 0 and are raised to 1, so that no token vanishes. In the third case 2.5
    // rounds up to 3, 1.49 goes down to 1, and 0.2 rounds to 0 and is raised to 1. No tokens give
    // an empty list.
    const std::vector<Case> cases{
        {{1, 2, 3}, std::vector<double>(6, 0.0), {2, 2}},
        {{1, 2, 3}, std::vector<double>(6, -50.0), {1, 1}},
        // Sums of 2.5, 1.49 and 0.2.
        {{1, 3, 3},
         {logit(0.9), logit(0.8), logit(0.8), logit(0.5), logit(0.5), logit(0.49), logit(0.1), logit(0.05),
          logit(0.05)},
         {3, 1, 1}},
        {{1, 0, 3}, {}, {}},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(Glue::roundDurations(*logits(item.shape, item.values)), item.durations);
    }
    try {
        Glue::roundDurations(*logits({1, 57}, std::vector<double>(57, 0.0)));
        FAIL() << "no error";
    } catch (const StyleTTS2Error& error) {
        EXPECT_EQ(error.description(),
                  "StyleTTS2 duration_logits tensor shape mismatch: expected [1, T, C], got [1, 57]");
    }
    try {
        // One NaN fails the whole call, although the first token is fine.
        Glue::roundDurations(*logits({1, 2, 1}, {0.0, std::numeric_limits<double>::quiet_NaN()}));
        FAIL() << "no error";
    } catch (const StyleTTS2Error& error) {
        EXPECT_EQ(error.errorCase(), StyleTTS2Error::Case::inferenceFailed);
        EXPECT_EQ(error.text(), "duration_predictor");
    }
}

TEST(StyleTTS2GlueOpsTest, DurationsReadStridedLogitsInIndexOrder) {
    // [1, 2, 2] viewed through swapped strides over a buffer whose first row is strongly positive.
    const auto buffer = MultiArrayFloats::makeFloat32({4}, std::vector<float>{50, 50, -50, -50});
    // Element [0, t, c] lies at t + 2c, so each token sees 50 and -50, a sum of 1. Reading the
    // buffer straight through would give 2 and 1, which is what the dense view below expects.
    const auto transposed = platform::MultiArray::view(*buffer, 0, {1, 2, 2}, {4, 1, 2});
    EXPECT_EQ(Glue::roundDurations(*transposed), (std::vector<std::int64_t>{1, 1}));
    const auto dense = platform::MultiArray::view(*buffer, 0, {1, 2, 2}, {4, 2, 1});
    EXPECT_EQ(Glue::roundDurations(*dense), (std::vector<std::int64_t>{2, 1}));
}

TEST(StyleTTS2GlueOpsTest, AlignmentShiftTransposeAndProduct) {
    // Rows are tokens and columns are frames. Token 0 owns frames 0 and 1, token 1 owns none and
    // has a row of zeros, and token 2 owns frame 2.
    const Glue::Alignment alignment = Glue::buildAlignmentMatrix(std::vector<std::int64_t>{2, 0, 1});
    EXPECT_EQ(alignment.totalFrames, 3);
    EXPECT_EQ(alignment.matrix, (std::vector<float>{1, 1, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(Glue::buildAlignmentMatrix({}).totalFrames, 0);
    EXPECT_THROW(Glue::buildAlignmentMatrix(std::vector<std::int64_t>{1, -1}), std::invalid_argument);

    const std::vector<float> x{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(Glue::transposeLast2D(x, 2, 3), (std::vector<float>{1, 4, 2, 5, 3, 6}));
    // Each row moves one frame to the right and repeats its first value: 1 2 3 becomes 1 1 2. The
    // last value drops out, except in a row of a single frame, which stays as it is.
    EXPECT_EQ(Glue::hifiganShift(x, 2, 3), (std::vector<float>{1, 1, 2, 4, 4, 5}));
    EXPECT_EQ(Glue::hifiganShift(x, 6, 1), x);
    EXPECT_THROW(Glue::hifiganShift(x, 4, 2), std::invalid_argument);

    // Features [2 channels, 3 tokens] spread over the frames each token owns.
    EXPECT_EQ(Glue::matmulAligned(x, 2, 3, alignment.matrix, 3), (std::vector<float>{1, 1, 3, 4, 4, 6}));
    // Three tokens by two frames would need 6 matrix entries, and there are 9.
    EXPECT_THROW(Glue::matmulAligned(x, 2, 3, alignment.matrix, 2), std::invalid_argument);
}

TEST(StyleTTS2GlueOpsTest, StylesBlendTheirHalves) {
    std::vector<float> predicted(256);
    std::vector<float> reference(256);
    for (std::size_t i = 0; i < 256; ++i) {
        predicted[i] = static_cast<float>(i);
        reference[i] = -1.0f;
    }
    // The weights apply to the predicted style and their complements to the reference. The first
    // weight governs the first 128 values, the second the remaining 128.
    const Glue::BlendedStyle blended = Glue::blendStyle(predicted, reference, 0.3f, 0.7f);
    EXPECT_FLOAT_EQ(blended.ref128[0], 0.3f * 0 + 0.7f * -1);
    EXPECT_FLOAT_EQ(blended.s128[0], 0.7f * 128 + 0.3f * -1);
    // With a weight of 1 the prediction passes unchanged, and index 5 of the second half is 128 +
    // 5 = 133.
    EXPECT_EQ(Glue::blendStyle(predicted, reference, 1, 1).s128[5], 133.0f);
    EXPECT_EQ(Glue::blendStyle(predicted, reference, 0, 0).ref128[5], -1.0f);
    EXPECT_THROW(Glue::blendStyle(std::vector<float>(255), reference, 0, 0), std::invalid_argument);
}

TEST(StyleTTS2DiffusionScheduleTest, KarrasLevelsFallToTheMinimumThenZero) {
    struct Case {
        std::int64_t steps;
        std::vector<double> sigmas;
    };
    for (const Case& item :
         {Case{5, {3.0, 0.557915, 0.0703622, 0.00475782, 0.0001, 0}}, Case{2, {3.0, 0.0001, 0}}}) {
        // The result has one entry more than there are steps: the levels run from 3.0 down to
        // 0.0001 and a zero closes the list.
        const std::vector<double> sigmas =
            StyleTTS2DiffusionSchedule::karrasSigmas(item.steps, 1e-4, 3.0, 9.0);
        ASSERT_EQ(sigmas.size(), item.sigmas.size());
        for (std::size_t i = 0; i < sigmas.size(); ++i) {
            // The tolerance grows with the level; its fixed part keeps it above zero for the
            // closing entry.
            EXPECT_NEAR(sigmas[i], item.sigmas[i], 1e-6 + 1e-5 * item.sigmas[i]) << item.steps << " " << i;
        }
    }
    // A single step cannot hold both the highest and the lowest level.
    EXPECT_THROW(StyleTTS2DiffusionSchedule::karrasSigmas(1, 1e-4, 3.0, 9.0), std::invalid_argument);
}

} // namespace
} // namespace sonqua
