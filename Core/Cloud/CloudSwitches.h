#pragma once

#include <string_view>

namespace platform {
class UserDefaults;
}

namespace tamsel {

// The user's two switches for the automatic uses of the cloud service: cleanup of dictated text and
// notes written for a finished meeting. Both are on until the user turns them off; readers read
// afresh whenever they decide.
namespace CloudSwitches {

inline constexpr std::string_view cleanupKey = "vesk.cleanupDictation";
inline constexpr std::string_view notesKey = "vesk.meetingNotes";

// The process's standard user defaults, where the app keeps its other settings too.
platform::UserDefaults& defaults();

// A stored true or false, or the number 0 or 1; a missing key or any other value is on.
bool isEnabled(std::string_view key, const platform::UserDefaults& store);
// Throws FileError when the defaults cannot be written.
void set(std::string_view key, bool enabled, platform::UserDefaults& store);

} // namespace CloudSwitches

} // namespace tamsel
