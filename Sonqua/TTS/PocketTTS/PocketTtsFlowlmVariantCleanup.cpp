/*
 * Works out which of the int8 and fp16 FlowLM step files is not being kept, deletes it from the
 * pack folder if it is there, and logs the outcome.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsFlowlmVariantCleanup.h"

#include <string>
#include <system_error>

#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"

namespace sonqua::PocketTtsFlowlmVariantCleanup {

namespace {

const AppLogger& logger() {
    static const AppLogger shared("PocketTtsResourceDownloader");
    return shared;
}

} // namespace

void removeUnusedFlowlmVariant(const std::filesystem::path& packFolder, PocketTtsPrecision keeping) noexcept {
    // Building the name and path can throw, and an exception leaving a noexcept function would
    // terminate the program.
    try {
        const PocketTtsPrecision other =
            keeping == PocketTtsPrecision::int8 ? PocketTtsPrecision::fp16 : PocketTtsPrecision::int8;
        const std::string name(ModelNames::PocketTTS::flowlmStepFile(other));
        const std::filesystem::path unused = packFolder / name;
        std::error_code error;
        // symlink_status does not follow links, so a dangling link is still found and removed. A
        // failed query counts as absent and returns without a warning.
        if (!std::filesystem::exists(std::filesystem::symlink_status(unused, error))) {
            return;
        }
        std::filesystem::remove_all(unused, error);
        if (error) {
            logger().warning("Failed to remove unused PocketTTS variant " + name + ": " + error.message());
            return;
        }
        logger().info("Removed unused PocketTTS variant on disk: " + name);
    } catch (...) {
        // Cleanup is best effort; the pack is usable either way.
    }
}

} // namespace sonqua::PocketTtsFlowlmVariantCleanup
