#pragma once

#include <exception>

namespace tamsel::testing {

// Whether a download failed because the hub refused the repository (403, 404) or could not be reached, not
// because of our code: the tests of real weights then skip, saying so, instead of failing.
bool hubUnreachable(const std::exception_ptr& error);

} // namespace tamsel::testing
