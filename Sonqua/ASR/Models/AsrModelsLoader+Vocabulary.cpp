/*
 * Turns a vocabulary file into a token map. loadVocabulary() works out the path inside the
 * version's repository folder and hands it to parseVocabulary(), which checks, reads and parses
 * the file. A missing file ends in modelNotFound, an unreadable or malformed one in loadingFailed.
 */
#include <fmt/format.h>

#include "Sonqua/ASR/Models/AsrModelsLoader.h"
#include "Sonqua/ASR/Models/AsrModelsLogger.h"
#include "Sonqua/Shared/Hub/HubFiles.h"
#include "Sonqua/Shared/Recognition/AsrModelFiles.h"
#include "Sonqua/Shared/Recognition/AsrModelsError.h"
#include "Sonqua/Shared/Recognition/VocabularyFile.h"

namespace sonqua {

Vocabulary AsrModelsLoader::parseVocabulary(const std::filesystem::path& file) {
    const AppLogger& logger = asrModelsLogger();
    if (!HubFiles::exists(file)) {
        logger.warning("Vocabulary file not found at " + file.string() +
                       ". Please ensure the vocab file is downloaded with the models.");
        throw AsrModelsError::modelNotFound(file.filename().string(), file);
    }
    std::optional<Vocabulary> vocabulary;
    try {
        vocabulary = VocabularyFile::parse(VocabularyFile::read(file));
    } catch (const std::exception& error) {
        logger.error("Failed to load or parse vocabulary file at " + file.string() + ": " + error.what());
        throw AsrModelsError::loadingFailed("Vocabulary parsing failed");
    }
    // parse() can also report a bad format by returning no value instead of throwing, so this case
    // needs its own error.
    if (!vocabulary) {
        throw AsrModelsError::loadingFailed("Vocabulary file has unexpected format");
    }
    logger.info(fmt::format("Loaded vocabulary with {} tokens from {}", vocabulary->size(), file.string()));
    return std::move(*vocabulary);
}

Vocabulary AsrModelsLoader::loadVocabulary(const std::filesystem::path& folder, AsrModelVersion version) {
    // No precision is passed in, so the lookup relies on the int8 entry naming the right
    // vocabulary.
    const std::string name =
        AsrModelFiles::getModelFileNames(version, ParakeetEncoderPrecision::int8).vocabulary;
    return parseVocabulary(AsrModelFiles::repositoryFolder(folder, version) / name);
}

} // namespace sonqua
