/*
 * Builds a speech engine whose cache step hands back the given folder, then blocks until the
 * readiness stream says Ready or Failed, passing over other values. The stream is taken before
 * ensureReady() starts the work it reports on.
 */
#include "bench/RealAsr/ReadyEngine.h"

namespace tamsel::bench {

std::shared_ptr<SpeechEngine> readyEngine(const std::filesystem::path& folder) {
    SpeechModelAccess access;
    access.prepareSpeechCache = [folder](const std::filesystem::path&, const sonqua::DownloadProgressHandler&,
                                         const sonqua::DownloadContext&) { return folder; };
    auto engine = std::make_shared<SpeechEngine>(access);
    platform::AsyncStream<SpeechReadiness> readiness = engine->readiness();
    engine->ensureReady();
    while (const std::optional<SpeechReadiness> value = readiness.next()) {
        if (value->get<SpeechReadiness::Failed>()) {
            return nullptr;
        }
        if (value->get<SpeechReadiness::Ready>()) {
            return engine;
        }
    }
    // The stream ended without either answer, which counts as a failure.
    return nullptr;
}

} // namespace tamsel::bench
