#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "Platform/Foundation/Error.h"

namespace platform {

// Failures of loading, compiling and running models. Every text names the bundle.
class ModelError : public Error {
public:
    enum class Code {
        bundleNotFound,
        invalidBundle,
        invalidDescription,
        functionNotFound,
        backendUnavailable,
        invalidInput,
        stateRequired,
        stateMismatch,
        unknownStateBuffer,
        outputBackingRefused,
        invalidOutput,
        compileFailed,
        backendAlreadyRegistered,
        runtimeUnavailable,
        graphRejected,
        graphMismatch,
        predictionFailed,
    };

    static ModelError bundleNotFound(const std::filesystem::path& bundle);
    static ModelError invalidBundle(const std::filesystem::path& bundle, std::string_view reason);
    static ModelError invalidDescription(const std::filesystem::path& bundle, std::string_view reason);
    static ModelError functionNotFound(const std::filesystem::path& bundle, std::string_view function);
    // `backend` empty: the bundle names none.
    static ModelError backendUnavailable(const std::filesystem::path& bundle, std::string_view backend);
    static ModelError invalidInput(const std::filesystem::path& bundle, std::string_view input,
                                   std::string_view reason);
    static ModelError stateRequired(const std::filesystem::path& bundle);
    static ModelError stateMismatch(const std::filesystem::path& bundle, std::string_view state,
                                    std::string_view reason);
    static ModelError unknownStateBuffer(std::string_view state);
    static ModelError outputBackingRefused(const std::filesystem::path& bundle, std::string_view output,
                                           std::string_view reason);
    static ModelError invalidOutput(const std::filesystem::path& bundle, std::string_view output,
                                    std::string_view reason);
    static ModelError compileFailed(const std::filesystem::path& source, std::string_view reason);
    static ModelError backendAlreadyRegistered(std::string_view backend);
    // The library that runs the bundle's graph cannot be opened; `reason` says how to install it.
    static ModelError runtimeUnavailable(const std::filesystem::path& bundle, std::string_view reason);
    // The graph file is missing, cut short or not a graph the runtime reads.
    static ModelError graphRejected(const std::filesystem::path& bundle, const std::filesystem::path& graph,
                                    std::string_view reason);
    // The graph's own inputs or outputs do not fit the bundle's description and mapping.
    static ModelError graphMismatch(const std::filesystem::path& bundle, std::string_view port,
                                    std::string_view reason);
    static ModelError predictionFailed(const std::filesystem::path& bundle, std::string_view reason);

    Code code() const { return code_; }
    // The runtime's own text of a runtimeUnavailable error (what is missing, how to install it), without
    // the bundle; empty for the other codes.
    const std::string& reason() const { return reason_; }

private:
    ModelError(Code code, const std::string& description, std::string_view reason = {})
        : Error(description), code_(code), reason_(reason) {}

    Code code_;
    std::string reason_;
};

} // namespace platform
