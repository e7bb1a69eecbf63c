#pragma once

#include <vector>

namespace sonqua {

// The times of a flow-matching solver from 0 (noise) to 1 (data), `stepCount` + 1 of them: u = j / stepCount
// warped by t = shift × u / ((shift − 1) × u + 1). A shift below 1 packs the small steps near the noise
// end: 4 steps with shift 0.5 give 0, 1/7, 1/3, 0.6, 1. No steps give the one time 0.
std::vector<double> shiftedTimeSchedule(int stepCount, double shift);

} // namespace sonqua
