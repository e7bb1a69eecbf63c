#include "bench/RealAsr/ReadyEngine.h"

namespace tamsel::bench {

std::shared_ptr<SpeechEngine> readyEngine(const std::filesystem::path& folder) {
    SpeechEngine::ModelAccess access;
    access.prepareSpeechCache = [folder](const std::filesystem::path&, const sonqua::DownloadProgressHandler&,
                                         const sonqua::DownloadContext&) { return folder; };
    auto engine = std::make_shared<SpeechEngine>(access);
    platform::AsyncStream<SpeechEngine::Readiness> readiness = engine->readiness();
    engine->ensureReady();
    while (const std::optional<SpeechEngine::Readiness> value = readiness.next()) {
        if (value->get<SpeechEngine::Readiness::Failed>()) {
            return nullptr;
        }
        if (value->get<SpeechEngine::Readiness::Ready>()) {
            return engine;
        }
    }
    return nullptr;
}

} // namespace tamsel::bench
