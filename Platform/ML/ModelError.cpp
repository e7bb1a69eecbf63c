/*
 * Builds the errors that loading, compiling and predicting throw, pairing one code with one
 * finished sentence per kind of failure. The factories only return the error; the caller throws
 * it. Paths and names are formatted into the error's own string, so a caller may pass views of
 * temporary strings. Code that must react to a failure should test the code, since the text is
 * meant for people.
 */
#include "Platform/ML/ModelError.h"

#include <fmt/format.h>

namespace platform {

ModelError ModelError::bundleNotFound(const std::filesystem::path& bundle) {
    // The braces call the private constructor, which these static members may reach; other code
    // can obtain an error only through a factory or by copying one.
    return {Code::bundleNotFound, fmt::format("No compiled model bundle at {}", bundle.string())};
}

ModelError ModelError::invalidBundle(const std::filesystem::path& bundle, std::string_view reason) {
    return {Code::invalidBundle,
            fmt::format("{} is not a compiled model bundle: {}", bundle.string(), reason)};
}

ModelError ModelError::invalidDescription(const std::filesystem::path& bundle, std::string_view reason) {
    // The reason usually starts with the place in the document, so a text can end in "is invalid:
    // backend: a back end name cannot be empty".
    return {Code::invalidDescription,
            fmt::format("The description of the model bundle {} is invalid: {}", bundle.string(), reason)};
}

ModelError ModelError::functionNotFound(const std::filesystem::path& bundle, std::string_view function) {
    return {Code::functionNotFound,
            fmt::format("The model bundle {} has no function named \"{}\"", bundle.string(), function)};
}

ModelError ModelError::backendUnavailable(const std::filesystem::path& bundle, std::string_view backend) {
    // A bundle without a back end name gets its own sentence; the general one would print an empty
    // pair of quotes.
    if (backend.empty()) {
        return {Code::backendUnavailable,
                fmt::format("The model bundle {} cannot run: it names no model back end", bundle.string())};
    }
    return {Code::backendUnavailable,
            fmt::format(
                "The model bundle {} cannot run: no model back end named \"{}\" is built into this program",
                bundle.string(), backend)};
}

ModelError ModelError::invalidInput(const std::filesystem::path& bundle, std::string_view input,
                                    std::string_view reason) {
    return {Code::invalidInput,
            fmt::format("The model {} cannot take input \"{}\": {}", bundle.string(), input, reason)};
}

ModelError ModelError::stateRequired(const std::filesystem::path& bundle) {
    return {Code::stateRequired,
            fmt::format("The model {} declares states and needs a model state to predict", bundle.string())};
}

ModelError ModelError::stateMismatch(const std::filesystem::path& bundle, std::string_view state,
                                     std::string_view reason) {
    // No colon separates the state's name from the reason, so the reason must continue the
    // sentence, as in: state "cache" has another shape.
    return {Code::stateMismatch, fmt::format("The model state does not fit the model {}: state \"{}\" {}",
                                             bundle.string(), state, reason)};
}

ModelError ModelError::unknownStateBuffer(std::string_view state) {
    return {Code::unknownStateBuffer, fmt::format("The model state has no buffer named \"{}\"", state)};
}

ModelError ModelError::outputBackingRefused(const std::filesystem::path& bundle, std::string_view output,
                                            std::string_view reason) {
    return {Code::outputBackingRefused, fmt::format("The model {} refused the output backing for \"{}\": {}",
                                                    bundle.string(), output, reason)};
}

ModelError ModelError::invalidOutput(const std::filesystem::path& bundle, std::string_view output,
                                     std::string_view reason) {
    return {Code::invalidOutput, fmt::format("The back end of the model {} gave an invalid output \"{}\": {}",
                                             bundle.string(), output, reason)};
}

ModelError ModelError::compileFailed(const std::filesystem::path& source, std::string_view reason) {
    // The reason may be the whole description of another ModelError, as when ModelCompiler wraps a
    // decoding failure; the path then appears twice in the text.
    return {Code::compileFailed,
            fmt::format("Could not compile the model at {}: {}", source.string(), reason)};
}

ModelError ModelError::backendAlreadyRegistered(std::string_view backend) {
    return {Code::backendAlreadyRegistered,
            fmt::format("A model back end named \"{}\" is already registered", backend)};
}

ModelError ModelError::runtimeUnavailable(const std::filesystem::path& bundle, std::string_view reason) {
    // The reason is passed twice: once inside the sentence and once alone for reason(), so that a
    // caller can show it without the bundle's path.
    return {Code::runtimeUnavailable, fmt::format("The model bundle {} cannot run: {}", bundle.string(), reason),
            reason};
}

ModelError ModelError::graphRejected(const std::filesystem::path& bundle, const std::filesystem::path& graph,
                                     std::string_view reason) {
    return {Code::graphRejected, fmt::format("The model bundle {} cannot load its graph {}: {}",
                                             bundle.string(), graph.string(), reason)};
}

ModelError ModelError::graphMismatch(const std::filesystem::path& bundle, std::string_view port,
                                     std::string_view reason) {
    // As with stateMismatch, the reason follows the quoted port directly and must read as the rest
    // of the sentence.
    return {Code::graphMismatch, fmt::format("The graph of the model bundle {} does not fit its description: "
                                             "\"{}\" {}",
                                             bundle.string(), port, reason)};
}

ModelError ModelError::predictionFailed(const std::filesystem::path& bundle, std::string_view reason) {
    return {Code::predictionFailed,
            fmt::format("The model {} failed to predict: {}", bundle.string(), reason)};
}

} // namespace platform
