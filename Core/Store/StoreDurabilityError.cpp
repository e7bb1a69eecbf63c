/*
 * Turns each broken progress rule into fixed error text for the base class and keeps the case for
 * callers to branch on.
 */
#include "Core/Store/StoreDurabilityError.h"

namespace tamsel {

StoreDurabilityError::StoreDurabilityError(Case value)
    : platform::Error([value] {
          switch (value) {
          case invalidFrameRange:
              return "invalid frame range";
          case invalidSegments:
              return "segments outside the committed frame window";
          case progressMismatch:
              return "stored transcription progress does not match";
          case invalidSavedFrames:
              // Leaves the switch for the shared return below, so the lambda returns text on every
              // path.
              break;
          }
          return "invalid saved frame counts";
      }()),
      value_(value) {}

} // namespace tamsel
