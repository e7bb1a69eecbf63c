/*
 * Opens the codec module on first use and returns the function table its entry point supplies, or
 * throws the stored reason.
 */
#include "Platform/Media/MediaCodecs.h"

#include <mutex>
#include <string>
#include <utility>

#include "Platform/Foundation/LoadableModule.h"
#include "Platform/Media/MediaError.h"

namespace platform {

const MediaCodecs& MediaCodecs::shared() {
    static std::once_flag opened;
    static const MediaCodecs* codecs = nullptr;
    // Kept across calls: after a failed opening, later ones throw the same reason without trying
    // again.
    static std::string failure;
    std::call_once(opened, [] {
        // Never closed: decoders and encoders made by the module may live until exit.
        ModuleEntryPoint found = openModuleEntryPoint(mediaCodecsModule, mediaCodecsEntryPoint);
        failure = std::move(found.failure);
        if (found.symbol == nullptr) {
            return;
        }
        using EntryPoint = const MediaCodecs* (*)();
        // The cast is unchecked, so the module's function must have exactly this signature.
        codecs = reinterpret_cast<EntryPoint>(found.symbol)();
        if (codecs == nullptr) {
            failure = moduleEntryPointMissing(mediaCodecsModule, mediaCodecsEntryPoint);
        }
    });
    if (codecs == nullptr) {
        throw MediaError::codecsUnavailable(failure);
    }
    return *codecs;
}

} // namespace platform
