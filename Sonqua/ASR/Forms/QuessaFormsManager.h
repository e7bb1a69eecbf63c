#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

#include "Platform/ML/ComputeUnits.h"
#include "Platform/ML/Model.h"
#include "Sonqua/ASR/Forms/QuessaFormsInput.h"
#include "Sonqua/ASR/Forms/QuessaFormsResult.h"
#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"

namespace sonqua {

// Chooses the likeliest of 2 to 32 text options for a context with one QUESSA forms model, which scores
// all 32 option slots of raw UTF-8 bytes at once. Calls are blocking and run one at a time; the model
// is fixed at creation.
class QuessaFormsManager {
public:
    static constexpr std::size_t contextByteLimit = QuessaFormsInput::contextByteLimit;
    static constexpr std::size_t optionByteLimit = QuessaFormsInput::optionByteLimit;
    static constexpr std::size_t maximumOptions = QuessaFormsInput::maximumOptions;

    // Throws QuessaFormsError.invalidModel unless the model takes exactly "context_ids" [1, 224],
    // "option_ids" [1, 32, 96] and "option_mask" [1, 32] of int32 and gives "logits" and
    // "probabilities" [1, 32] of float32.
    explicit QuessaFormsManager(std::shared_ptr<platform::Model> model);

    // Throws platform::CancellationError before any work when `stop` was requested, the errors of
    // QuessaFormsInput::encode and QuessaFormsOutput::verify, invalidOutput "<name> must be float32
    // [1, 32]" for an output of another type or shape; the runtime's errors pass through.
    QuessaFormsResult score(const std::string& context, std::span<const std::string> options,
                            std::stop_token stop = {});

    // The model of the cache directory (the models root when none), downloaded when missing; a load
    // that fails for other reasons than being offline, cancelled or a passing network fault purges the
    // repository folder and is tried once more.
    static QuessaFormsManager load(const std::optional<std::filesystem::path>& cacheDirectory,
                                   platform::ComputeUnits computeUnits,
                                   const DownloadProgressHandler& progressHandler = {},
                                   const DownloadContext& context = {});
    // A local ".mlpackage" (compiled first) or ".mlmodelc"; any other extension, upper case included,
    // is QuessaFormsError.invalidModel.
    static QuessaFormsManager loadFrom(const std::filesystem::path& model,
                                       platform::ComputeUnits computeUnits);

private:
    std::mutex mutex_;
    const std::shared_ptr<platform::Model> model_;
};

} // namespace sonqua
