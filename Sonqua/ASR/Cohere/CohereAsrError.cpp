/*
 * Each factory passes its own case and fixed prefix to the private constructor, so
 * encodingFailed("x") hands the base class the text "Encoding failed: x" and keeps the bare "x"
 * for message(); the caller's string is moved along.
 */
#include "Sonqua/ASR/Cohere/CohereAsrError.h"

namespace sonqua {

CohereAsrError CohereAsrError::modelNotFound(std::string message) {
    return {Case::modelNotFound, "Model not found: ", std::move(message)};
}

CohereAsrError CohereAsrError::encodingFailed(std::string message) {
    return {Case::encodingFailed, "Encoding failed: ", std::move(message)};
}

CohereAsrError CohereAsrError::decodingFailed(std::string message) {
    return {Case::decodingFailed, "Decoding failed: ", std::move(message)};
}

CohereAsrError CohereAsrError::invalidInput(std::string message) {
    return {Case::invalidInput, "Invalid input: ", std::move(message)};
}

CohereAsrError CohereAsrError::generationFailed(std::string message) {
    return {Case::generationFailed, "Generation failed: ", std::move(message)};
}

} // namespace sonqua
