#pragma once

#include <optional>
#include <string>

#include "Core/Dictation/Destination/Destination.h"

namespace tamsel::DestinationRules {

// The dictated text fitted to where it lands, the last step before pasting: the first word lower-cased
// when the cursor stands inside a sentence, a space put between the existing text and the new one where
// none is, and the final period of a short message dropped in chat, code and terminal destinations.
// Without a destination the text stays as it is.
std::string apply(std::string text, const std::optional<Destination>& destination);

} // namespace tamsel::DestinationRules
