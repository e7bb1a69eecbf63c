#include "Platform/Media/MediaCodecs.h"

#include <dlfcn.h>
#include <mutex>
#include <string>

#include "Platform/Media/MediaError.h"

namespace platform {

const MediaCodecs& MediaCodecs::shared() {
    static std::once_flag opened;
    static const MediaCodecs* codecs = nullptr;
    static std::string failure;
    std::call_once(opened, [] {
        // Never closed: decoders and encoders made by the module may live until exit.
        void* module = ::dlopen(mediaCodecsModule, RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* error = ::dlerror();
            failure = error != nullptr ? error : mediaCodecsModule;
            return;
        }
        using EntryPoint = const MediaCodecs* (*)();
        auto entry = reinterpret_cast<EntryPoint>(::dlsym(module, mediaCodecsEntryPoint));
        codecs = entry != nullptr ? entry() : nullptr;
        if (codecs == nullptr) {
            failure = std::string(mediaCodecsModule) + " has no " + mediaCodecsEntryPoint;
        }
    });
    if (codecs == nullptr) {
        throw MediaError::codecsUnavailable(failure);
    }
    return *codecs;
}

} // namespace platform
