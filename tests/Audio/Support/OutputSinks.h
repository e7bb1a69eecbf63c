#pragma once

#include "Platform/Audio/AudioSink.h"

namespace tamsel::testing {

// The two output devices the system-audio tests switch between: stereo at 44.1 kHz and mono at 48 kHz.
inline const platform::AudioSink speakers{1, "speakers", "Speakers", "speakers.monitor", 44100, 2, true};
inline const platform::AudioSink headphones{2, "headphones", "Headphones", "headphones.monitor", 48000, 1, true};

} // namespace tamsel::testing
