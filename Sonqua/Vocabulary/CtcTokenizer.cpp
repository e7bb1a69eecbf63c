/*
 * Loads a model folder's BPE tokenizer and turns text into token ids with it. Loading separates a
 * missing tokenizer.json from one that fails to load, so callers can tell the cases apart by error
 * case. Every encoding goes through the one shared, constant BPE tokenizer.
 */
#include "Sonqua/Vocabulary/CtcTokenizer.h"

#include <system_error>

#include "Sonqua/Shared/Download/ErrorDescription.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"
#include "Sonqua/Shared/Repo.h"

namespace sonqua {

CtcTokenizer::Error CtcTokenizer::Error::tokenizerNotFound(std::filesystem::path file) {
    // The description is built before the path is moved into the error; the other order would
    // print a moved-from path.
    Error error(Case::tokenizerNotFound, "tokenizer.json not found at " + file.string());
    error.path_ = std::move(file);
    return error;
}

CtcTokenizer::Error CtcTokenizer::Error::missingFile(std::string name, std::filesystem::path directory) {
    Error error(Case::missingFile, "Missing required file '" + name + "' in " + directory.string());
    error.path_ = std::move(directory) / name;
    return error;
}

CtcTokenizer::Error CtcTokenizer::Error::initializationFailed(std::exception_ptr underlying) {
    Error error(Case::initializationFailed,
                "Failed to initialize HuggingFace tokenizer: " + localizedDescription(underlying));
    error.underlying_ = std::move(underlying);
    return error;
}

CtcTokenizer::Error CtcTokenizer::Error::applicationSupportNotFound() {
    return {Case::applicationSupportNotFound, "Application Support directory not found"};
}

std::shared_ptr<CtcTokenizer> CtcTokenizer::load(const std::filesystem::path& directory) {
    const std::filesystem::path file = directory / "tokenizer.json";
    // With an error code the check does not throw, so a status failure also ends as
    // tokenizerNotFound.
    std::error_code statusError;
    if (!std::filesystem::exists(file, statusError)) {
        throw Error::tokenizerNotFound(file);
    }
    std::shared_ptr<const BpeTokenizer> bpeTokenizer;
    try {
        bpeTokenizer = BpeTokenizer::load(directory);
    } catch (...) {
        throw Error::initializationFailed(std::current_exception());
    }
    // The constructor is private, so std::make_shared could not reach it.
    return std::shared_ptr<CtcTokenizer>(new CtcTokenizer(std::move(bpeTokenizer)));
}

std::shared_ptr<CtcTokenizer> CtcTokenizer::load() {
    return load(MLModelConfigurationUtils::defaultModelsDirectory(Repo::parakeetCtc110m));
}

std::vector<int> CtcTokenizer::encode(std::string_view text) const {
    return bpeTokenizer_->encode(text, false, true);
}

std::vector<int> CtcTokenizer::encodeWithoutBoundary(std::string_view text) const {
    return bpeTokenizer_->encode(text, false, false);
}

std::vector<std::vector<int>> CtcTokenizer::encodeVariants(std::string_view text) const {
    // The variant with the boundary mark comes first. Ids [7, 9] and [4, 9] give two variants;
    // equal ids give one.
    std::vector<std::vector<int>> variants{encode(text)};
    std::vector<int> withoutBoundary = encodeWithoutBoundary(text);
    if (withoutBoundary != variants.front()) {
        variants.push_back(std::move(withoutBoundary));
    }
    return variants;
}

} // namespace sonqua
