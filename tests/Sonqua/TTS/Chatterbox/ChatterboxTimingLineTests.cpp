/*
 * Pins the one-line timing summary of a synthesis by comparing whole strings, so a change of
 * wording, units or rounding shows up.
 */
#include "Sonqua/TTS/Chatterbox/ChatterboxTimingLine.h"

#include <gtest/gtest.h>

namespace sonqua {
namespace {

TEST(ChatterboxTimingLineTest, MillisecondsAreCutAndDecodeIsPerStep) {
    // 56640 samples read as 2.36s, which is 24000 samples a second; 84.9 ms is cut to 84, not
    // rounded to 85.
    EXPECT_EQ(chatterboxTimingLine({.sampleCount = 56640,
                                    .speechTokenCount = 118,
                                    .prefillSeconds = 0.0849,
                                    .decodeSeconds = 0.0214 * 118,
                                    .decodeSteps = 118,
                                    .flowSeconds = 0.1529,
                                    .vocoderSeconds = 0.0405}),
              "Synthesized 2.36s (118 tokens): prefill 84ms, decode 21.4ms/token, flow 152ms, vocoder 40ms");
    // Zero steps give the same 12.3ms as one step, so a zero count is divided as one.
    for (const int steps : {0, 1}) {
        EXPECT_EQ(
            chatterboxTimingLine(
                {.sampleCount = 960, .speechTokenCount = 1, .decodeSeconds = 0.0123, .decodeSteps = steps}),
            "Synthesized 0.04s (1 tokens): prefill 0ms, decode 12.3ms/token, flow 0ms, vocoder 0ms");
    }
}

} // namespace
} // namespace sonqua
