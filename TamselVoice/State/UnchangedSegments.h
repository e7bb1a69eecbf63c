#pragma once

#include <cstddef>
#include <vector>

#include "Core/Model/Segment.h"

namespace tamsel::app {

// How many first segments two loads of one meeting have in common. A stored segment never changes, so
// its id stands for it, and the comparison reads ids alone.
std::size_t unchangedSegments(const std::vector<Segment>& held, const std::vector<Segment>& loaded);

} // namespace tamsel::app
