/*
 * Works out the notepad panel's first frame from the screen's visible area, and reads and writes
 * the user's own frame as a JSON object under one defaults key. Size limits are applied when the
 * frame is read, not when it is saved.
 */
#include "TamselVoice/State/Notepad/NotepadFrame.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/UserDefaults.h"

namespace tamsel::app::NotepadFrame {

platform::Rect initial(const std::optional<platform::Rect>& visibleFrame) {
    if (!visibleFrame) {
        return {200, 200, 440, 620};
    }
    const platform::Rect screen = visibleFrame->standardized();
    double height = std::min(std::max(0.75 * screen.height, 620.0), 900.0);
    // This cap comes last and so beats the 620 minimum: a 600-high area gives 450, raised to 620,
    // then cut to 552, which leaves 24 above and below.
    height = std::min(height, screen.height - 48);
    const double width = 440;
    return {screen.maxX() - width - 24, screen.y + screen.height / 2 - height / 2, width, height};
}

std::optional<platform::Rect> saved(const platform::UserDefaults& defaults) {
    const std::optional<nlohmann::json> object = defaults.object(defaultsKey);
    if (!object || !object->is_object()) {
        return std::nullopt;
    }
    double numbers[4];
    const char* names[4] = {"x", "y", "width", "height"};
    for (int index = 0; index < 4; ++index) {
        const auto field = object->find(names[index]);
        // One missing, non-numeric or non-finite field rejects the whole frame.
        if (field == object->end() || !field->is_number() || !std::isfinite(field->get<double>())) {
            return std::nullopt;
        }
        numbers[index] = field->get<double>();
    }
    // Only the size is clamped; x and y come back as stored.
    return platform::Rect{numbers[0], numbers[1], std::clamp(numbers[2], minimumWidth, maximumWidth),
                          std::clamp(numbers[3], minimumHeight, maximumHeight)};
}

void save(const platform::Rect& frame, platform::UserDefaults& defaults) {
    defaults.set(
        defaultsKey,
        nlohmann::json{{"x", frame.x}, {"y", frame.y}, {"width", frame.width}, {"height", frame.height}});
}

} // namespace tamsel::app::NotepadFrame
