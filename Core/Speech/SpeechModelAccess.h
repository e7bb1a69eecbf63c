#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "Core/Model/VocabularyEntry.h"
#include "Core/Speech/SpeechCache.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"

namespace sonqua {
struct CtcModels;
struct DownloadContext;
} // namespace sonqua

namespace tamsel {

class VocabularyBooster;

// How the recognizer-backed engine fetches and loads its models, off its lock: the model runtime's
// check before anything is fetched (ModelStore::requireModelRuntime), the speech files
// (ModelStore::prepareSpeechCache), the CTC models of vocabulary boosting
// (ModelStore::loadVocabularyModels) and a booster from them (VocabularyBooster's constructor).
// Each may throw; downloads report to the progress handler, from 0 to 1, and end when the context's
// stop is requested. Tests replace them. Without loadVocabularyModels (a model set with no CTC models)
// vocabulary boosting stays disabled.
struct SpeechModelAccess {
    std::function<void()> requireRuntime;
    std::function<SpeechCache(const std::filesystem::path& modelsDirectory,
                              const sonqua::DownloadProgressHandler& progressHandler,
                              const sonqua::DownloadContext& context)>
        prepareSpeechCache;
    std::function<sonqua::CtcModels(const sonqua::DownloadProgressHandler& progressHandler,
                                    const sonqua::DownloadContext& context)>
        loadVocabularyModels;
    std::function<std::shared_ptr<const VocabularyBooster>(const std::vector<VocabularyEntry>& entries,
                                                           const sonqua::CtcModels& models)>
        makeBooster;

    static SpeechModelAccess standard();
};

} // namespace tamsel
