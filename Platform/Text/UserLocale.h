#pragma once

#include <string>
#include <string_view>

namespace platform {

// The locale that dates, times and durations people read are written in: the desktop's, from the
// environment (LC_ALL, LC_MESSAGES, LANG) as ICU reads it at start, as an ICU identifier ("en_US").
std::string userLocaleIdentifier();
// Replaces it for the whole process; formatting that follows the user's locale picks it up from the next
// call. Not safe while another thread formats.
void setUserLocale(std::string_view identifier);

} // namespace platform
