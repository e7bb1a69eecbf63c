#pragma once

#include "Core/Dictation/Destination/Destination.h"
#include "Core/Dictation/Destination/DestinationReaderServices.h"
#include "Core/Dictation/Destination/DestinationReaderText.h"
#include "Core/Dictation/Destination/DestinationWindowText.h"

// Reads, through the accessibility trees of other applications, where dictated text is going to land.
// Both operations are synchronous and bounded in time: every request waits at most 50 ms for the
// application's answer, and the window walk stops after 80 ms. Neither throws: whatever cannot be read
// keeps its default. They may run on any thread.
#include <cstdint>

namespace tamsel::DestinationReader {

// How many characters (graphemes) before the cursor a capture reads at most.
inline constexpr std::int64_t textBeforeCursorLimit = 200;

// The frontmost application, its focused element, the cursor and selection, up to 200 characters
// before the cursor, whether a final period belongs there and, for known browsers, the page's host.
Destination capture(const Services& services = Services::installed());

// Whether the window the destination was read in has gone since (closed, or its application ended): the
// words would land in whichever window the desktop put in its place. False where the desktop told
// neither the window nor the process.
bool isGone(const Destination& destination, const Services& services = Services::installed());

// Whether the application is one of the known browsers, whose page's host is read.
bool isBrowser(const std::optional<std::string>& bundleID);

} // namespace tamsel::DestinationReader
