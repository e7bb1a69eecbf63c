#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "Core/Speech/SpeechCache.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/Shared/Recognition/AsrModelVersion.h"
#include "Sonqua/Shared/Repo.h"
#include "Sonqua/Vocabulary/CtcModels.h"

namespace tamsel {

// The app's own choice of speech models: the four repositories it uses, each pinned to a fixed hub
// revision, the recognizer's file set, and the two loaders the speech engine uses.
class ModelStore {
public:
    ModelStore() = delete;

    static constexpr std::string_view speechRevision = "95eaa59a39d4394f047a4dc5cce480388a60d1b6";
    static constexpr std::string_view vadRevision = "b419383c55c110e2c9271fa6ee0ea83d03c70d96";
    static constexpr std::string_view diarizerRevision = "25a90f97f254428d4b30374b76af9c74fdee8327";
    static constexpr std::string_view vocabularyRevision = "accdafd8cf8a2ff1cabe3c11e54416b405d409aa";

    // The app's model downloads: the package's defaults, but a transfer that stops is noticed within 30
    // seconds (less than 256 KiB in 15 s), not within four minutes, and resumed.
    static sonqua::DownloadConfig downloadConfig();

    // Repository path (Repo::remotePath) -> pinned revision, the four rows above.
    static std::map<std::string, std::string> revisionPins();

    // Installs the pins as the registry's whole revision table on the first call and does nothing
    // afterwards; safe under concurrent first use. Every user of the four repositories calls it before
    // it reaches the hub.
    static void configure();

    // The recognizer the app runs: the ultra build from the catalogue, or, where the Linux model set stands
    // in for the catalogue, the v3 export of the same 25-language network, since the ultra build has no
    // export a Linux runtime loads. Both take the same file names and decoder.
    static sonqua::AsrModelVersion speechModelVersion();
    // The repository of speechModelVersion().
    static sonqua::Repo speechRepo();
    // The hub repository speechRepo() is fetched from, and the bytes its files take (0 where a size is not
    // published), for the texts that say why it could not be had.
    static std::string speechRepository();
    static std::int64_t speechModelBytes();
    // The CTC models of vocabulary boosting: the 110M hybrid from the catalogue, or, where the Linux model
    // set stands in for the catalogue, the 0.6B one, whose export a Linux runtime loads (the hybrid has
    // none). Both take the same file names and spotter.
    static sonqua::CtcModelVariant vocabularyVariant();
    // Whether the model set holds the CTC models of vocabulary boosting.
    static bool hasVocabularyModels();
    // The hub repository vocabularyVariant() is fetched from, and the bytes its files take (0 where a size
    // is not published), as speechRepository() and speechModelBytes() are.
    static std::string vocabularyRepository();
    static std::int64_t vocabularyModelBytes();

    // The recognizer's four model folders for int8 plus its vocabulary file.
    static const std::set<std::string>& speechRequiredFiles();
    // The CTC pair, "vocab.json" and "tokenizer.json".
    static const std::set<std::string>& vocabularyRequiredFiles();

    // Throws ModelRuntimeError where the recognizer runs on the model runtime and that cannot be opened:
    // checked before any download, since no file fetched could run without it.
    static void requireModelRuntime();

    // Makes every speech file present and valid in the folder of speechRepo() inside
    // `modelsDirectory` (downloading at the pinned revision, reporting progress from 0 to 1 over the
    // download) and returns that folder.
    static SpeechCache prepareSpeechCache(const std::filesystem::path& modelsDirectory,
                                          const sonqua::DownloadProgressHandler& progressHandler,
                                          const sonqua::DownloadContext& context = {});

    // Fetches what is missing and loads the CTC models of vocabulary boosting (vocabularyVariant()) from
    // their default folder, reporting progress from 0 to 1 over the download (none when all is cached).
    static sonqua::CtcModels loadVocabularyModels(const sonqua::DownloadProgressHandler& progressHandler = {},
                                                  const sonqua::DownloadContext& context = {});
};

} // namespace tamsel
