/*
 * Scales a fraction to a whole percent, so 0.999 gives 99 and 1.2 gives 100.
 */
#include "TamselVoice/State/DownloadPercent.h"

#include <algorithm>
#include <cmath>

namespace tamsel::app {

int downloadPercent(double fraction) {
    const double percent = fraction * 100;
    // Checked before the clamp, so infinity gives 0 too.
    if (!std::isfinite(percent)) {
        return 0;
    }
    return static_cast<int>(std::clamp(percent, 0.0, 100.0));
}

} // namespace tamsel::app
