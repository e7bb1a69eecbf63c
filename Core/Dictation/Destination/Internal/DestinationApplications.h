#pragma once

#include <string_view>

#include "Core/Dictation/Destination/ApplicationIdentifiers.h"

namespace tamsel::destination_internal {

// The browsers whose page host is read.
const ApplicationIdentifiers& browsers();
// The password managers whose windows give no text.
const ApplicationIdentifiers& passwordManagers();
// The password sites whose pages give no text, by host without a leading "www.".
bool isPasswordDomain(std::string_view host);

} // namespace tamsel::destination_internal
