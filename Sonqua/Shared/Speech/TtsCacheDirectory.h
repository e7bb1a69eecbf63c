#pragma once

#include <filesystem>

namespace sonqua {

// The root folder of every downloaded speech-synthesis asset.
class TtsCacheDirectory {
public:
    // `~/.cache/sonqua`, made with its missing parents when nothing is there; whatever already exists
    // at the path is taken as it is. Throws platform::FileError when the folder cannot be made.
    static std::filesystem::path ensure();
};

} // namespace sonqua
