#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The numeric rules of LuxTTS synthesis: how many frames a text gets, the solver's times, which token
// each frame is conditioned on, and the update between decoder passes.
namespace sonqua::LuxTtsSolver {

// promptFrames + ceil(promptFrames / promptTokenCount × textTokenCount / speed), in double precision and
// left to right: the prompt's frames per token carried over to the text, scaled by the speaking rate.
// A result beyond the 64-bit range (a tiny speed) saturates at the largest 64-bit value, so the caller's
// frame limit rejects it. promptTokenCount ≥ 1 and speed > 0 are the caller's duty.
std::int64_t featuresLength(std::int64_t promptFrames, std::int64_t promptTokenCount,
                            std::int64_t textTokenCount, double speed);

// The solver's numSteps + 1 times, packed towards the noise end by tShift < 1.
std::vector<double> timeSteps(int numSteps, double tShift);

// For each of featuresLength frames the token it takes its text condition from: runs of
// featuresLength ÷ tokensCount frames per token, token 0 first, and the frames left over at the end on the
// pad slot (index tokensCount). Throws LuxTtsError::degenerateDuration when a token would get no frame.
// tokensCount ≥ 1 is the caller's duty.
std::vector<std::int64_t> tokensIndex(std::int64_t tokensCount, std::int64_t featuresLength);

// One anchored Euler update of the state x with the velocity v from tCur to tNext (the last step lands on
// the clean estimate).
std::vector<double> anchorEulerUpdate(std::span<const double> x, std::span<const double> v, double tCur,
                                      double tNext, bool isLast);

} // namespace sonqua::LuxTtsSolver
