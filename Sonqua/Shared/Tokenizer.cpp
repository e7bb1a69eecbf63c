/*
 * Loads a JSON vocabulary once and turns token ids back into text or single pieces by lookup.
 */
#include "Sonqua/Shared/Tokenizer.h"

#include <nlohmann/json.hpp>

#include "Platform/Text/Trimming.h"
#include "Sonqua/Shared/Recognition/ASRError.h"
#include "Sonqua/Shared/Recognition/PieceText.h"
#include "Sonqua/Shared/Recognition/VocabularyFile.h"

namespace sonqua {

namespace {

ASRError invalidVocabulary(const std::filesystem::path& file) {
    return ASRError::processingFailed("Invalid vocabulary file " + file.string() +
                                      ": expected a JSON object of token ids to text pieces");
}

} // namespace

Tokenizer::Tokenizer(const std::filesystem::path& vocabPath) {
    const std::string text = VocabularyFile::read(vocabPath);
    // The vocabulary reader also takes a list of pieces; a streaming model's file is an object.
    const auto first = text.find_first_not_of(" \t\r\n");
    std::optional<Vocabulary> vocabulary;
    // An empty or blank file, or one starting with '[', never reaches the parser and is reported
    // as invalid.
    if (first != std::string::npos && text[first] == '{') {
        try {
            vocabulary = VocabularyFile::parse(text);
        } catch (const nlohmann::json::exception&) {
        }
    }
    if (!vocabulary) {
        throw invalidVocabulary(vocabPath);
    }
    idToToken_ = std::move(*vocabulary);
}

std::string Tokenizer::decode(std::span<const int> ids) const {
    std::string joined;
    for (int id : ids) {
        if (auto found = idToToken_.find(id); found != idToToken_.end()) {
            joined += found->second;
        }
    }
    // Marks are replaced after joining, so pieces "▁he", "llo" and "▁you" become " hello you", and
    // trimming removes the space left by the first mark.
    return std::string(platform::trimmingSpacesAndTabs(PieceText::replacingWordBoundaries(joined)));
}

std::optional<std::string> Tokenizer::piece(int id) const {
    if (auto found = idToToken_.find(id); found != idToToken_.end()) {
        return found->second;
    }
    return std::nullopt;
}

} // namespace sonqua
