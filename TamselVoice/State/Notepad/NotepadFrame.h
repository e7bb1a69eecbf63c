#pragma once

#include <optional>

#include "Platform/Foundation/Geometry.h"

namespace platform {
class UserDefaults;
}

namespace tamsel::app {

// Where the notepad panel stands: its first frame on a screen, its size limits and the frame the user
// left it in, kept across launches.
namespace NotepadFrame {

inline constexpr double minimumWidth = 360;
inline constexpr double minimumHeight = 420;
inline constexpr double maximumWidth = 560;
inline constexpr double maximumHeight = 1240;
inline constexpr const char* defaultsKey = "NotepadDaylight";

// At the right edge of the screen's visible area, vertically centred; a fixed frame without a screen.
platform::Rect initial(const std::optional<platform::Rect>& visibleFrame);
// The saved frame, its size held within the limits; none when nothing usable is saved.
std::optional<platform::Rect> saved(const platform::UserDefaults& defaults);
void save(const platform::Rect& frame, platform::UserDefaults& defaults);

} // namespace NotepadFrame

} // namespace tamsel::app
