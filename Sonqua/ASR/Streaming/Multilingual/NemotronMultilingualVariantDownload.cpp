/*
 * Finds or fetches the folder of one model variant. The language code and chunk length give a
 * sub-path; a folder lacking required files is downloaded, and a complete one is used after its
 * tokenizer has been checked for a wrong blank entry. Only that check leads to a repair, and a
 * failed repair fetch falls back to the cached copy instead of throwing.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualVariantDownload.h"

#include <array>
#include <exception>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/Ascii.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualStreamingConfig.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"
#include "Sonqua/Shared/Hub/HubFiles.h"
#include "Sonqua/Shared/Hub/ModelCache.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"
#include "Sonqua/Shared/Recognition/VocabularyFile.h"
#include "Sonqua/Shared/Repo.h"

namespace sonqua {

namespace fs = std::filesystem;

namespace {

// The published variants hold compiled bundles beside their sources; only the bundles are loaded.
bool isUncompiledPackage(std::string_view repositoryPath) {
    // The text is looked for anywhere in the path, so files inside a package folder match as well
    // as the folder's own name.
    return repositoryPath.find(".mlpackage") != std::string_view::npos;
}

// The first download and the tokenizer repair both go through here, so they leave out the same
// files.
void fetchVariant(const std::string& subPath, const fs::path& repositoryFolder,
                  const DownloadProgressHandler& progressHandler) {
    ModelHub::download(Repo::nemotronMultilingual, subPath, repositoryFolder, DownloadConfig::defaultConfig(),
                       progressHandler, isUncompiledPackage);
}

} // namespace

const std::set<std::string>& NemotronMultilingualVariantDownload::requiredFiles() {
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const std::set<std::string> files{"metadata.json", "tokenizer.json", "encoder.mlmodelc"};
    return files;
}

std::string NemotronMultilingualVariantDownload::languageDirectory(std::string_view languageCode) {
    static constexpr std::array<std::string_view, 6> latin{"en", "es", "fr", "it", "pt", "de"};
    // The prefixes are ASCII, and no other letter lower-cases to one of theirs.
    const std::string code = platform::lowercasedASCII(languageCode.substr(0, 2));
    // Only the first two characters are compared, so "en", "EN-us" and "eng" all give "latin",
    // while "ja" gives "multilingual". An empty or one-letter code matches no prefix, and substr
    // from position 0 does not throw for it.
    for (const auto prefix : latin) {
        if (code == prefix) {
            return "latin";
        }
    }
    return "multilingual";
}

std::string NemotronMultilingualVariantDownload::variantSubPath(std::string_view languageCode,
                                                                std::int64_t chunkMs) {
    // The chunk length is written as given, without a check that such a variant exists: "ja" and
    // 560 give "multilingual/560ms".
    return fmt::format("{}/{}ms", languageDirectory(languageCode), chunkMs);
}

fs::path NemotronMultilingualVariantDownload::download(std::string_view languageCode, std::int64_t chunkMs,
                                                       const std::optional<fs::path>& to,
                                                       const DownloadProgressHandler& progressHandler) {
    const AppLogger logger("NemotronMultilingualStreaming");
    const std::string subPath = variantSubPath(languageCode, chunkMs);
    const fs::path root = to.value_or(MLModelConfigurationUtils::defaultModelsDirectory());
    const fs::path repositoryFolder = root / Repo(Repo::nemotronMultilingual).folderName();
    const fs::path variantFolder = repositoryFolder / subPath;

    // A folder an interrupted download left behind is completed, not taken for a cached variant.
    if (!ModelCache::incompleteFiles(variantFolder, requiredFiles()).empty()) {
        logger.info("Downloading multilingual variant " + subPath + " (.mlmodelc only)...");
        fetchVariant(subPath, repositoryFolder, progressHandler);
        return variantFolder;
    }
    const fs::path tokenizer = variantFolder / "tokenizer.json";
    // A tokenizer or metadata file that cannot be judged counts as not corrupt here, so the cached
    // folder is then used without a download.
    if (!tokenizerHasCorruptBlankEntry(tokenizer, variantFolder / "metadata.json")) {
        logger.info("Using cached multilingual variant at " + variantFolder.string());
        return variantFolder;
    }
    logger.warning("Cached tokenizer.json at " + tokenizer.string() +
                   " has a corrupt duplicate '<blank>' entry \u2014 re-downloading the fixed file");
    const fs::path setAside = HubFiles::appendingExtension(tokenizer, "corrupt");
    // A copy left by an earlier repair is removed before the rename takes its name. Both calls
    // stand outside the try block, so an error from the rename reaches the caller while the
    // tokenizer has not yet been fetched again.
    HubFiles::removeIgnoringErrors(setAside);
    HubFiles::rename(tokenizer, setAside);
    try {
        fetchVariant(subPath, repositoryFolder, progressHandler);
    } catch (...) {
        // The fetch's error is turned into text for the log and goes no further: the variant was
        // complete before the repair, so the caller still gets its folder. The reason is taken
        // first, while that exception is the current one.
        const std::string reason = localizedDescription(std::current_exception());
        try {
            HubFiles::rename(setAside, tokenizer);
        } catch (const std::exception&) {
        }
        logger.warning("Could not re-download tokenizer.json (" + reason + "); keeping the cached copy");
        return variantFolder;
    }
    // The old file is dropped only after the fetch has returned without an error, since until then
    // it is the copy to put back.
    HubFiles::removeIgnoringErrors(setAside);
    logger.info("Repaired tokenizer.json for " + subPath);
    return variantFolder;
}

bool NemotronMultilingualVariantDownload::tokenizerHasCorruptBlankEntry(const fs::path& tokenizerPath,
                                                                        const fs::path& metadataPath) {
    std::int64_t blankIdx = 0;
    nlohmann::json vocabulary;
    try {
        blankIdx = NemotronMultilingualStreamingConfig::load(metadataPath).blankIdx;
        vocabulary = nlohmann::json::parse(VocabularyFile::read(tokenizerPath));
    } catch (const std::exception&) {
        return false;
    }
    if (!vocabulary.is_object()) {
        return false;
    }
    // All values are checked before any is judged, so the result does not depend on where a
    // non-text value stands, and get_ref below cannot throw for a wrong type.
    for (const auto& [key, value] : vocabulary.items()) {
        if (!value.is_string()) {
            return false;
        }
    }
    for (const auto& [key, value] : vocabulary.items()) {
        if (value.get_ref<const std::string&>() != "<blank>") {
            continue;
        }
        // With a blank id of 100, "100" mapped to "<blank>" is fine, but "3" mapped to it gives
        // true, whether or not "100" is there too. A key that is not a decimal id is passed over,
        // and a vocabulary without "<blank>" gives false.
        const auto id = VocabularyFile::decimalId(key);
        if (id && *id != blankIdx) {
            return true;
        }
    }
    return false;
}

} // namespace sonqua
