/*
 * Fits a saved selection to a text that may have become shorter.
 */
#include "TamselVoice/State/MainWindow/TextSelection.h"

#include <algorithm>

namespace tamsel::app {

TextSelection TextSelection::clipped(TextSelection saved, int textLength) {
    const int end = std::max(textLength, 0);
    const int location = std::clamp(saved.location, 0, end);
    // In a text of 10, location 8 with length 5 gives {8, 2}, and location 12 gives {10, 0}.
    const int length = std::clamp(saved.length, 0, std::max(end - saved.location, 0));
    return {location, length};
}

} // namespace tamsel::app
