/*
 * Fills the engine's replaceable loading functions with ones that forward to ModelStore and to
 * VocabularyBooster's constructor. The lambdas capture nothing, so the returned struct can be
 * copied and kept without tying it to anything in standard().
 */
#include "Core/Speech/SpeechModelAccess.h"

#include "Core/Speech/ModelStore.h"
#include "Core/Speech/VocabularyBooster.h"
#include "Sonqua/Shared/Download/DownloadContext.h"

namespace tamsel {

SpeechModelAccess SpeechModelAccess::standard() {
    SpeechModelAccess access{
        .requireRuntime = [] { ModelStore::requireModelRuntime(); },
        .prepareSpeechCache =
            [](const std::filesystem::path& modelsDirectory,
               const sonqua::DownloadProgressHandler& progressHandler,
               const sonqua::DownloadContext& context) {
                return ModelStore::prepareSpeechCache(modelsDirectory, progressHandler, context);
            },
        .loadVocabularyModels =
            [](const sonqua::DownloadProgressHandler& progressHandler,
               const sonqua::DownloadContext& context) {
                return ModelStore::loadVocabularyModels(progressHandler, context);
            },
        .makeBooster =
            [](const std::vector<VocabularyEntry>& entries, const sonqua::CtcModels& models) {
                return std::make_shared<const VocabularyBooster>(entries, models);
            },
    };
    // Decided once, when the struct is built, not at each load. Users must test the function
    // before calling it, since calling an empty std::function throws std::bad_function_call.
    if (!ModelStore::hasVocabularyModels()) {
        access.loadVocabularyModels = nullptr;
    }
    return access;
}

} // namespace tamsel
