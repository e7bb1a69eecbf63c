#pragma once

#include <string>

#include "tests/Support/PipedProcess.h"

namespace tamsel::testing {

// Waits, with a generous deadline, for a text window of the tests' own (which prints "text: " and its
// field's text as JSON on each change) to show `text`; the last text it showed when it never does.
std::string waitForFieldText(PipedProcess& window, const std::string& text);

} // namespace tamsel::testing
