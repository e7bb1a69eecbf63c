#pragma once

#include <span>

namespace tamsel {

// The level of a block of samples in decibels of its RMS, never below -160 (which an
// empty or silent block gives) and with no upper clamp.
float decibels(std::span<const float> samples);

} // namespace tamsel
