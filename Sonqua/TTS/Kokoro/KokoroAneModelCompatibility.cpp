/*
 * Judges a cached bundle by searching its program text for one marker, without loading the model.
 * existingBundlesRequiringMigration runs that search on the names present in a folder and collects
 * those that fail it.
 */
#include "Sonqua/TTS/Kokoro/KokoroAneModelCompatibility.h"

#include <algorithm>
#include <fstream>
#include <string_view>
#include <system_error>

namespace sonqua::KokoroAneModelCompatibility {

namespace {

// Matched byte for byte, including the space before the equals sign.
constexpr std::string_view flexibleShapeAttribute = "[FlexibleShapeInformation =";
constexpr std::size_t chunkSize = 1 << 16;

} // namespace

bool hasFlexibleShapeMetadata(const std::filesystem::path& bundle) {
    std::ifstream program(bundle / "model.mil", std::ios::binary);
    if (!program) {
        return false;
    }
    // The program is read in chunks; the window keeps the last bytes of the previous chunk so that a
    // marker split across two chunks is still found.
    const std::size_t carry = flexibleShapeAttribute.size() - 1;
    std::string window;
    std::string chunk(chunkSize, '\0');
    while (program) {
        program.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        // The last read usually comes up short and puts the stream in a failed state, yet gcount
        // still tells how many bytes arrived, so they are searched before the loop ends.
        const auto read = static_cast<std::size_t>(program.gcount());
        if (read == 0) {
            break;
        }
        window.append(chunk.data(), read);
        if (window.find(flexibleShapeAttribute) != std::string::npos) {
            return true;
        }
        // The marker has 27 bytes, so 26 are kept: enough to complete a split marker, too few to
        // hold a whole one. The window thus never exceeds 65536 + 26 bytes, however large the
        // program.
        if (window.size() > carry) {
            window.erase(0, window.size() - carry);
        }
    }
    return false;
}

std::vector<std::string> existingBundlesRequiringMigration(const std::filesystem::path& folder,
                                                           const std::set<std::string>& modelNames) {
    std::vector<std::string> legacy;
    for (const std::string& name : modelNames) {
        std::error_code existence;
        // A path whose existence cannot be determined is skipped like a missing one.
        if (std::filesystem::exists(folder / name, existence) && !hasFlexibleShapeMetadata(folder / name)) {
            legacy.push_back(name);
        }
    }
    return legacy;
}

} // namespace sonqua::KokoroAneModelCompatibility
