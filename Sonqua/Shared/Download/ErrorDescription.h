#pragma once

#include <exception>
#include <string>

namespace sonqua {

// The text an error shows the user: what() of a std::exception, a fixed text for anything else.
std::string localizedDescription(const std::exception_ptr& error);

} // namespace sonqua
