#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Absolute file locations as URL text ("file:///home/a/Meetings/x%20y.wav"), the form
// the store keeps. Path bytes outside the unreserved set are percent-encoded.
std::string fileURLString(const std::filesystem::path& absolutePath, bool isDirectory = false);
// The path of a "file://" URL (an empty or "localhost" host); nullopt for any other URL or bad escapes.
std::optional<std::filesystem::path> pathFromFileURL(std::string_view url);

} // namespace platform
