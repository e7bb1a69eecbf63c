/*
 * Decides from the path text alone whether a repository file is left out of a pack download,
 * testing the file name first and then the folders on the way to it.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsPackAssetFilter.h"

#include <vector>

namespace sonqua::PocketTtsPackAssetFilter {

namespace {

// Empty pieces are dropped, so "a//b/" gives "a" and "b". The views point into the given path,
// which must outlive them.
std::vector<std::string_view> pieces(std::string_view path) {
    std::vector<std::string_view> result;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view piece = path.substr(0, slash);
        if (!piece.empty()) {
            result.push_back(piece);
        }
        if (slash == std::string_view::npos) {
            break;
        }
        path.remove_prefix(slash + 1);
    }
    return result;
}

} // namespace

bool shouldSkipAsset(std::string_view repositoryPath, const std::set<std::string>& required) {
    const std::size_t lastSlash = repositoryPath.rfind('/');
    const std::string_view name =
        lastSlash == std::string_view::npos ? repositoryPath : repositoryPath.substr(lastSlash + 1);
    if (name == ".DS_Store" || name == "verify.wav") {
        return true;
    }
    if (name.ends_with(".mlpackage") || repositoryPath.find(".mlpackage/") != std::string_view::npos) {
        return true;
    }
    const std::vector<std::string_view> parts = pieces(repositoryPath);
    for (std::string_view piece : parts) {
        if (piece.ends_with(".mlmodelc")) {
            if (!required.contains(std::string(piece))) {
                return true;
            }
            // The outermost compiled bundle decides; one nested inside a required bundle is not
            // checked.
            break;
        }
    }
    for (std::string_view piece : parts) {
        // Compares whole pieces, so "constants_bin" is kept.
        if (piece == "constants") {
            return true;
        }
    }
    return false;
}

} // namespace sonqua::PocketTtsPackAssetFilter
