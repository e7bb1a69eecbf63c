#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/Support/PipedProcess.h"

namespace tamsel::testing {

// The test window, text-field-window with these options, on the desktop the test has entered; null when
// it did not come up, with the reason in `whyNot`.
std::unique_ptr<PipedProcess> openTextFieldWindow(const std::vector<std::string>& options,
                                                  std::string& whyNot);

// Runs destination-probe with these arguments on the desktop the test has entered and returns the first
// line it prints.
std::string probeDestination(const std::vector<std::string>& arguments);

} // namespace tamsel::testing
