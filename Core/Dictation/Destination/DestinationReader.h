#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Dictation/Destination/Destination.h"

namespace platform {
class Accessibility;
class AccessibilityTrust;
class Clock;
class RunningApplications;
class SecureEventInput;
} // namespace platform

// Reads, through the accessibility trees of other applications, where dictated text is going to land.
// Both operations are synchronous and bounded in time: every request waits at most 50 ms for the
// application's answer, and the window walk stops after 80 ms. Neither throws: whatever cannot be read
// keeps its default. They may run on any thread.
namespace tamsel::DestinationReader {

// What the reader asks; the installed ones by default.
struct Services {
    std::shared_ptr<platform::AccessibilityTrust> trust;
    std::shared_ptr<platform::RunningApplications> applications;
    std::shared_ptr<platform::Accessibility> accessibility;
    std::shared_ptr<platform::SecureEventInput> secureInput;
    std::shared_ptr<platform::Clock> clock;

    static Services installed();
};

// The frontmost application, its focused element, the cursor and selection, up to 200 characters
// before the cursor, whether a final period belongs there and, for known browsers, the page's host.
Destination capture(const Services& services = Services::installed());

// Up to 2000 UTF-16 units of text that stands before the cursor in the focused window, nearest first in
// the walk and in document order in the result, for the cleanup's context. Nothing from password
// managers, password sites, password fields, or while secure input is on.
std::optional<std::string> windowText(const std::optional<std::string>& domain,
                                      const Services& services = Services::installed());

// Whether the final period of dictated text should stay: true unless the line around the cursor is
// known and holds no punctuation. `caretOffset` is the cursor's position in the field, in UTF-16 units.
bool retainPeriod(const std::optional<std::string>& before, const std::optional<std::string>& after,
                  std::int64_t caretOffset, bool afterReachesEnd);

// Joins pieces collected nearest first within `limit` UTF-16 units, newline included between pieces:
// each piece keeps its longest tail of whole characters that fits, and the first piece that had to be
// cut is the last one taken. The result reads farthest first; nullopt when nothing fits.
std::optional<std::string> joinNearest(const std::vector<std::string>& pieces, std::size_t limit);

} // namespace tamsel::DestinationReader
