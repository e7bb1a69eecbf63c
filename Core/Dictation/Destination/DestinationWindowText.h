#pragma once

#include <optional>
#include <string>

#include "Core/Dictation/Destination/DestinationReaderServices.h"

namespace tamsel::DestinationReader {

// Up to 2000 UTF-16 units of text that stands before the cursor in the focused window, nearest first in
// the walk and in document order in the result, for the cleanup's context. Nothing from password
// managers, password sites, password fields, or while secure input is on. The walk stops after 80 ms
// and never throws.
std::optional<std::string> windowText(const std::optional<std::string>& domain,
                                      const Services& services = Services::installed());

} // namespace tamsel::DestinationReader
