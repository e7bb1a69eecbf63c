/*
 * Maps an activity type to the plain function that turns one frame value into its share.
 */
#include "Sonqua/Diarizer/Timeline/DiarizerActivityType.h"

#include <algorithm>
#include <cmath>

namespace sonqua {

namespace {

float sigmoidActivity(float value) {
    return value;
}

float logitActivity(float value) {
    // Unclamped, 0 would reach log(0) and 1 a division by zero.
    const float clamped = std::clamp(value, 0.000001f, 0.999999f);
    return std::log(clamped / (1 - clamped));
}

} // namespace

DiarizerActivityType::Evaluation DiarizerActivityType::evaluationFunction() const {
    return value_ == logits ? &logitActivity : &sigmoidActivity;
}

} // namespace sonqua
