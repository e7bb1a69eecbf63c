#pragma once

namespace tamsel::app {

// Whole percent of a download fraction, truncated and kept within 0...100; a fraction that is not a
// number shows 0.
int downloadPercent(double fraction);

} // namespace tamsel::app
