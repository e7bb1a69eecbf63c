#pragma once

#include <string>

#include "Platform/Foundation/Date.h"

namespace platform {

// How long ago (or ahead) a date is, in the user's locale, in the largest whole unit that fits and in
// named form where the language has a name ("yesterday", "3 hours ago", "now").
std::string relativeDateText(const Date& date, const Date& now);

} // namespace platform
